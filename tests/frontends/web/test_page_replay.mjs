// Replays in the page: the closing screen's link to a game opens the game and plays it; a link
// written from the format (deflated raw, base64url) plays to where its keys run out, and the
// player goes on from there; a broken link is said on the start screen and the page still plays;
// the start screen plays the shipped demo behind its text until the start key.
import { deflateRawSync } from 'node:zlib';
import { check, expectedScreen, openPage, run, toSpeedScreen, until,
         waitForPicture } from './page.mjs';

const startText = (page) => page.$eval('#start-text', (p) => p.textContent);

async function started(page, what) {
  await until(what, async () => (await startText(page)).includes(what));
  await page.keyboard.press('Enter');
}

// The demo's canvas as text, to tell its pictures apart.
const demoPixels = (page) => page.$eval('#demo', (canvas) => {
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let sum = 0;
  for (let i = 0; i < data.length; i += 7) {
    sum = (sum * 31 + data[i]) % 1000000007;
  }
  return sum;
});

// Served by tools/serve.py, as `make serve` does: the demo's file is served as the page's.
await run('links to replays, and the demo', async ({ browser, url }) => {
  // The demo plays behind the start screen: its pictures change while the game's canvas waits.
  const front = (await openPage(browser, url)).page;
  const seen = new Set();
  await until('the demo playing, three pictures', async () => {
    seen.add(await demoPixels(front));
    return seen.size >= 3;
  }, 20000);
  check(await front.$eval('#start', (panel) => !panel.hidden), 'no start screen over the demo');
  await front.keyboard.press('Enter');
  await waitForPicture(front, expectedScreen([]).pictures);
  check(await front.$eval('#demo', (canvas) => canvas.hidden), 'the demo stayed');
  await front.close();

  // A game ended by Esc at the speed screen, and the closing screen's link to it.
  const first = (await openPage(browser, url)).page;
  await toSpeedScreen(first);
  await first.keyboard.press('Escape');
  await until('the closing screen', () => first.$eval('#closing', (panel) => !panel.hidden));
  await first.click('#copy-link');
  await until('the link', () => first.$eval('#link', (field) => !field.hidden));
  const link = await first.$eval('#link', (field) => field.value);
  check(link.startsWith(`${url}#replay=`) && /^[A-Za-z0-9_-]+$/.test(link.split('=')[1]),
        `not a link to a replay: ${link}`);
  await first.close();

  // The link plays that game: the notice, the speed screen, Esc there, the closing screen.
  const watched = (await openPage(browser, link)).page;
  await started(watched, "watch this link's game");
  await until('the closing screen', () => watched.$eval('#closing', (panel) => !panel.hidden),
              20000);
  await waitForPicture(watched, expectedScreen(['x', 'Esc']).pictures);
  await watched.close();

  // Written by hand: space at the notice, speed I, "Ann", Enter; its keys run out at the pause.
  const text = 'zendrak replay 1\n32 105\n65 110 110 13\n';
  const packed = deflateRawSync(Buffer.from(text)).toString('base64url');
  const byHand = (await openPage(browser, `${url}#replay=${packed}`)).page;
  await started(byHand, "watch this link's game");
  await waitForPicture(byHand, expectedScreen(['x', 'i', 'text:Ann', 'Enter']).pictures, 20000);
  await byHand.keyboard.press('Escape'); // the player's key, at the pause
  await until('the closing screen', () => byHand.$eval('#closing', (panel) => !panel.hidden));
  await byHand.close();

  // Broken links: not base64url, not deflated, not a replay. Each is said, and a key plays.
  const broken = [
    ['not!base64', 'it is not base64url'],
    [Buffer.from('zendrak replay 1').toString('base64url'), 'could not be played'],
    [deflateRawSync(Buffer.from('zendrak replay 1\n0:x\n')).toString('base64url'),
     "the replay line 2: '0:x' is not a key"],
  ];
  for (const [fragment, said] of broken) {
    const page = (await openPage(browser, `${url}#replay=${fragment}`)).page;
    await until(`the broken link said (${said})`, async () => {
      const shown = await startText(page);
      return shown.includes("This link's game could not be played") && shown.includes(said);
    });
    await page.keyboard.press('Enter');
    await waitForPicture(page, expectedScreen([]).pictures);
    await page.close();
  }
}, { servePy: true });
