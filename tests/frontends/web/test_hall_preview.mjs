// Before a game goes to the hall of fame, the page plays its recording as the hall will and says
// what the hall will show: in Chromium against the real zendrak-hall, the closing screen's
// "will show" lines are the runs the hall answers once the game is sent (one game over, then a
// replay with two); a game ended by Esc before its game over is said to have none, is not
// offered, and is one the hall refuses.
import { deflateRawSync } from 'node:zlib';
import { check, openPage, until } from './page.mjs';
import { readReplay, runWithHall } from './hall.mjs';

const link = (url, text) => `${url}#replay=${deflateRawSync(Buffer.from(text)).toString('base64url')}`;
const shown = (page, selector) => page.$eval(selector, (element) => !element.hidden);
const note = (page) => page.$eval('#send-note', (p) => (p.hidden ? '' : p.textContent));

// The link's game watched to its end in the page, and what the closing screen says of it once
// the page has played it as the hall will.
async function closingScreen(browser, url, text) {
  const { page } = await openPage(browser, link(url, text));
  await until("the link's game to watch", () => page.$eval(
    '#start-text', (p) => p.textContent.includes("watch this link's game")));
  await page.keyboard.press('Enter');
  await until('the closing screen', () => shown(page, '#closing'), 60000);
  await until('what the hall will show', () => note(page), 15000);
  return page;
}

await runWithHall('what the hall will show, before sending', async ({ browser, hall }) => {
  const play = `${hall.url}play/`;
  const games = [['whole-game-a.zr', 1], ['two-games-c.zr', 2]];
  const seen = new Set();
  for (const [name, count] of games) {
    const page = await closingScreen(browser, play, readReplay(name));
    const lines = await page.$$eval('#send-note .hall-run',
                                     (spans) => spans.map((s) => s.textContent));
    check(lines.length === count, `${name}: ${count} lines expected: ${await note(page)}`);
    check(await shown(page, '#send'), `${name}: no "Send to the hall of fame"`);
    const took = await page.evaluate(
      () => performance.getEntriesByName('zendrak-hall-play', 'measure')[0].duration);
    console.log(`${name}: played as the hall plays it in ${took.toFixed(1)} ms`);
    await page.click('#send');
    await until(`${name} sent`, () => page.$('#send-note a[data-place]'), 15000);
    // The table's runs of this game: those of a replay not seen before.
    const { body } = await hall.get('/api/runs?limit=100');
    const ours = body.runs.filter((run) => !seen.has(run.replay)).sort((a, b) => a.game - b.game);
    ours.forEach((run) => seen.add(run.replay));
    const expected = ours.map((run, i) => `Score ${run.score} at level ${run.level}${
      i < ours.length - 1 ? ';' : '.'}`);
    check(JSON.stringify(lines) === JSON.stringify(expected), `${name}: the page said ` +
          `${JSON.stringify(lines)}, the hall shows ${JSON.stringify(expected)}`);
    await page.close();
  }

  // Ended by Esc in the first level: no game over.
  const quit = 'zendrak replay 1\n32 97 65 110 110 13 32 0:77 -100 27\n';
  const page = await closingScreen(browser, play, quit);
  const said = await note(page);
  check(/this one has none/.test(said), `a game with no game over: ${said}`);
  check(!await shown(page, '#send'), 'a game with no game over is offered');
  const refused = await hall.post(quit);
  check(refused.status === 422 && /no game over/.test(refused.body.error),
        `the hall answered ${refused.status} ${JSON.stringify(refused.body)}`);
  await page.close();
});
