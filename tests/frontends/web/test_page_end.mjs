// Esc at the speed screen ends the program: the screen is cleared to blue as the game leaves
// it, the closing screen offers another game, and that game starts again from the notice.
import { check, expectedScreen, openPage, run, toSpeedScreen, until,
         waitForPicture } from './page.mjs';

await run('Esc at the speed screen shows the closing screen', async ({ browser, url }) => {
  const { page } = await openPage(browser, url);
  await toSpeedScreen(page);
  await page.keyboard.press('Escape');
  await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden));
  await waitForPicture(page, expectedScreen(['x', 'Esc']).pictures);
  check(await page.$eval('#closing-reason', (reason) => reason.hidden),
        'an Esc showed a failure');

  await page.click('#again');
  await until('the closing screen to go', () => page.$eval('#closing', (panel) => panel.hidden));
  await waitForPicture(page, expectedScreen([]).pictures);
});
