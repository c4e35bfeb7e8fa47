// Watching a run of the hall of fame: the page served by the real zendrak-hall at /play/ fetches
// the run's replay for a #run=ID link and plays it to the screen the game itself ends on; a run
// the hall does not have is said on the start screen, and the page still plays.
import { check, expectedScreen, openPage, until, waitForPicture } from './page.mjs';
import { readReplay, replaysDir, runWithHall } from './hall.mjs';

const startText = (page) => page.$eval('#start-text', (p) => p.textContent);

await runWithHall('watching a run of the hall of fame', async ({ browser, hall }) => {
  const { status, body } = await hall.post(readReplay('whole-game-a.zr'));
  check(status === 201, `the run: ${status} ${JSON.stringify(body)}`);
  const id = body.runs[0].id;

  for (const missing of ['NOPE', '0'.repeat(64)]) {
    const { page } = await openPage(browser, `${hall.url}play/#run=${missing}`);
    const said = await startText(page);
    check(said.includes(`the hall of fame has no run ${missing}`) && said.includes('to start'),
          `#run=${missing}: the start screen says ${said}`);
    await page.close();
  }

  const { page } = await openPage(browser, `${hall.url}play/#run=${id}`);
  await until("the run's game to watch",
              async () => (await startText(page)).includes("watch this link's game"));
  await page.keyboard.press('Enter');
  await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden),
              60000);
  await waitForPicture(page, expectedScreen([`replay:${replaysDir}/whole-game-a.zr`]).pictures);
  const score = await page.$eval('#closing-score', (p) => p.textContent);
  check(score.includes(`Score ${body.runs[0].score} `),
        `the closing screen: ${score}`);
}, { expectedErrors: /status of 404/ });
