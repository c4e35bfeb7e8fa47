// The page says what the game waits for in a polite live region, for a screen reader: a game
// played from the start screen to the level pause, its help pages and its champions table is
// said prompt by prompt, with the score and the level at the level pause, and the region is
// in the accessibility tree (out of sight, not display: none); a recorded game cut short says
// a lost gun, the second level's pause and the game over with its score and level; and a
// watched game says each prompt its keys answer, as a game played does.
import { readFileSync } from 'node:fs';
import { deflateRawSync } from 'node:zlib';
import { check, openPage, run, until, webDir } from './page.mjs';

// A whole recorded game (speed A, the name Ann: two levels, four guns lost, the game over at
// -50, then Esc). A watched replay's keys answer the prompts before they are said; cut short
// at a key, the player's keys take over there, and the prompt it answered is said.
const whole = readFileSync(`${webDir}/../../replays/whole-game-a.zr`, 'utf8');
const cs = [...whole.matchAll(/\b99\b/g)].map((match) => match.index); // each C
const cuts = [
  { at: cs[1], said: /^Gun lost: press C to go on$/ },
  { at: cs[2], said: /^Level pause: score \d+, level 2\. Any key plays/ },
  { at: whole.lastIndexOf(' 27'), said: /^Game over: score -50, level 2\. Press C to go on$/ },
];

await run('the prompts said for a screen reader', async ({ browser, url }) => {
  const { page } = await openPage(browser, url);
  const region = await page.$eval('#announce', (p) => ({
    live: p.getAttribute('aria-live'), display: getComputedStyle(p).display,
    width: p.offsetWidth }));
  check(region.live === 'polite' && region.display !== 'none' && region.width <= 1,
        `the region is ${JSON.stringify(region)}`);
  const said = (words) => until(`"${words}" said`, async () => {
    const now = await page.$eval('#announce', (p) => p.textContent);
    return typeof words === 'string' ? now === words : words.test(now);
  });

  await page.keyboard.press('Enter');
  await said('Press any key to go on');
  await page.keyboard.press('x');
  const speed = 'Choose the speed: A to I; on a present-day computer, I';
  await said(speed);
  const tree = JSON.stringify(await page.accessibility.snapshot({ interestingOnly: false }));
  check(tree.includes(speed), 'the speed screen\'s words are not in the accessibility tree');
  await page.keyboard.press('i');
  await said('Type your name');
  await page.keyboard.type('Zo');
  await page.keyboard.press('Enter');
  await said(/^Level pause: score 0, level 1\. Any key plays, S shows the champions, F1 the help$/);
  await page.keyboard.press('F1');
  await said('Help page: any key turns it');
  await page.keyboard.press('x');
  await page.keyboard.press('x');
  await said(/^Level pause: score 0, level 1\./);
  await page.keyboard.press('s');
  await said('The champions table: any key goes on');

  for (const { at, said: words } of cuts) {
    const replay = deflateRawSync(Buffer.from(`${whole.slice(0, at)}\n`)).toString('base64url');
    const watched = (await openPage(browser, `${url}#replay=${replay}`)).page;
    // Everything the region says, as it says it.
    await watched.evaluate(() => {
      window.saidAll = [];
      const region = document.getElementById('announce');
      new MutationObserver(() => window.saidAll.push(region.textContent))
        .observe(region, { childList: true, characterData: true, subtree: true });
    });
    await watched.keyboard.press('Enter');
    await until(`${words} said`, async () => words.test(
      await watched.$eval('#announce', (p) => p.textContent)), 60000);
    if (at === cs[2]) {
      // The replay's keys answered all of these but the last, its lost gun's C among them.
      const saidAll = (await watched.evaluate(() => window.saidAll)).filter(Boolean);
      const expected = [/^Press any key to go on$/, /^Choose the speed: A to I/,
        /^Type your name$/, /^Level pause: score 0, level 1\. Any key plays/,
        /^Gun lost: press C to go on$/, /^Level pause: score \d+, level 2\. Any key plays/];
      check(saidAll.length === expected.length && expected.every((w, i) => w.test(saidAll[i])),
            `the watched game said ${JSON.stringify(saidAll)}`);
    }
    await watched.close();
  }
});
