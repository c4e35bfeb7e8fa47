// Long replays in the page. A link to a replay of 256 kB plays, and so does one as long as the
// page takes, at its densest (a key in every two bytes); one a byte longer is said on the start
// screen, and the demo plays behind it; the page's own recording of a long game stops at that
// size, says so, and still plays and makes a link that plays. After each, the tab plays on.
import { deflateRawSync } from 'node:zlib';
import { check, expectedScreen, openPage, run, until, waitForPicture } from './page.mjs';

const linkTo = (url, text) =>
  `${url}#replay=${deflateRawSync(Buffer.from(text, 'latin1')).toString('base64url')}`;

// A replay of exactly size bytes: first at the opening notice, then again and again at the
// speed screen, which takes none of them.
function replayOf(size, first, again) {
  const head = `zendrak replay 1\n${first}\n`;
  const body = `${again} `.repeat(Math.floor((size - head.length) / (again.length + 1)));
  return (head + body).padEnd(size, '\n');
}

const startText = (page) => page.$eval('#start-text', (p) => p.textContent);
const closingShown = (page) => page.$eval('#closing', (panel) => !panel.hidden);

// The game on the page: the start key, the picture after these keys; then Esc and the closing
// screen, and Play again plays a game of the player's from its notice.
async function watchThenPlayAgain(page, keys) {
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen(keys).pictures, 20000);
  await page.keyboard.press('Escape');
  await until('the closing screen', () => closingShown(page));
  await page.click('#again');
  await waitForPicture(page, expectedScreen([]).pictures);
  await page.keyboard.press('x');
  await waitForPicture(page, expectedScreen(['x']).pictures);
}

await run('long replays: links, the largest the page takes, its own long recording',
          async ({ browser, url }) => {
  const first = (await openPage(browser, url)).page;
  const limit = await first.evaluate(() => Module._zendrak_replay_limit());
  check(limit >= 256 * 1024, `the page takes replays of ${limit} bytes only`);
  await first.close();

  for (const [what, text, keys] of [
    ['256 kB', replayOf(256 * 1024, '120', '122'), ['x']],
    [`${limit} bytes, a key in every two`, replayOf(limit, '1', '1'), ['code:1']],
  ]) {
    check(text.length === (what === '256 kB' ? 262144 : limit), `${what}: ${text.length} bytes`);
    const page = (await openPage(browser, linkTo(url, text))).page;
    const said = await startText(page);
    check(said.includes("watch this link's game") && !said.includes('could not'),
          `${what}: the start screen says ${said}`);
    await watchThenPlayAgain(page, keys);
    await page.close();
  }

  // A byte more, and the start screen says that the link's game is too long; a key plays.
  const tooLong = (await openPage(browser, linkTo(url, replayOf(limit + 1, '1', '1')))).page;
  const said = await startText(tooLong);
  check(said.includes("This link's game could not be played") && said.includes('more than the'),
        `a replay of ${limit + 1} bytes: the start screen says ${said}`);
  await until('the demo behind the start screen', () => tooLong.$eval(
    '#replay-label', (line) => line.textContent.startsWith('Demo') && !line.hidden), 20000);
  await tooLong.keyboard.press('Enter');
  await waitForPicture(tooLong, expectedScreen([]).pictures);
  await tooLong.close();

  // The page's own recording: at the name prompt, a letter and Backspace again and again, as
  // often as the recording holds twice over (the two are 5 bytes of it), 14 keys at a time, as
  // the keyboard holds them; then a name, and Esc at the level pause.
  const own = (await openPage(browser, url)).page;
  await own.keyboard.press('Enter');
  await waitForPicture(own, expectedScreen([]).pictures);
  await own.keyboard.press('x');
  await own.keyboard.press('i');
  await waitForPicture(own, expectedScreen(['x', 'i']).pictures);
  await own.evaluate(async (count) => {
    const turn = () => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    });
    for (let i = 0; i < count; i += 14) {
      for (let j = 0; j < 14; ++j) {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: j % 2 ? 'Backspace' : 'a' }));
      }
      await turn();
    }
  }, Math.ceil((2 * limit) / 5) * 2);
  await own.keyboard.type('Zo');
  await own.keyboard.press('Enter');
  await waitForPicture(own, expectedScreen(['x', 'i', 'text:Zo', 'Enter']).pictures);
  await own.keyboard.press('Escape');
  await until('the closing screen', () => closingShown(own));
  const note = await own.$eval('#closing-note', (p) => (p.hidden ? '' : p.textContent));
  check(note.includes('The recording stopped at'), `the closing screen's note: ${note}`);

  await own.click('#watch');
  await waitForPicture(own, expectedScreen(['x']).pictures, 20000);
  await own.keyboard.press('Escape');
  await until('the closing screen after watching', () => closingShown(own));
  await own.click('#copy-link');
  await until('the link', () => own.$eval('#link', (field) => !field.hidden));
  const link = await own.$eval('#link', (field) => field.value);
  await own.close();

  const shared = (await openPage(browser, link)).page;
  const sharedSaid = await startText(shared);
  check(sharedSaid.includes("watch this link's game"),
        `the own recording's link (${link.length} characters): the start screen says ` +
        sharedSaid);
  await watchThenPlayAgain(shared, ['x']);
  await shared.close();
});
