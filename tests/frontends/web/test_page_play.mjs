// From the opening notice through the speed and the name (its cursor blinking while the game
// waits) to the level pause, F1's help pages
// (not the browser's help), then play: the Right arrow moves the gun along row 23, Down stops
// it, and neither scrolls the page; Esc ends the program.
import { canvasPixels, check, expectedScreen, gunColumns, openPage, run, toSpeedScreen, until,
         waitForPicture } from './page.mjs';

const black = Buffer.from([0, 0, 0, 255]);

await run('x, a speed and a name reach the level pause; an arrow moves the gun', async ({ browser, url }) => {
  const { page } = await openPage(browser, url);
  await toSpeedScreen(page);
  // Speed I, the slowest pace: the gun has time to move before a missile comes down.
  await page.keyboard.press('i');
  // The name prompt waits with its cursor blinking: the pictures come as blink and cursor
  // phases (blink on and off, each with the cursor on and off).
  const prompt = expectedScreen(['x', 'i']).pictures;
  const cursorOn = [prompt[0], prompt[2]];
  const cursorOff = [prompt[1], prompt[3]];
  // The cursor turns several times a second; a loaded machine may draw a phase late, so each
  // turn gets a few seconds: what counts is that it turns while the game waits.
  await waitForPicture(page, cursorOn);
  await waitForPicture(page, cursorOff, 5000);
  await waitForPicture(page, cursorOn, 5000);
  // A name with a letter beyond ASCII: ë is code 137 of code page 437.
  await page.keyboard.type('Zo');
  await page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ë' })));
  await page.keyboard.press('Enter');
  const name = ['x', 'i', 'text:Zo', 'code:137', 'Enter'];
  const pause = expectedScreen(name).pictures;
  await waitForPicture(page, pause);

  // The keys the game takes are kept from the browser.
  await page.evaluate(() => {
    window.keptFromBrowser = [];
    window.addEventListener('keydown', (e) => {
      window.keptFromBrowser.push(`${e.key}:${e.defaultPrevented}`);
    });
  });
  await page.keyboard.press('F1');
  await waitForPicture(page, expectedScreen([...name, 'F1']).pictures);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await waitForPicture(page, pause);

  // The gun stands in column 40 of row 23 at the pause.
  const gunAt = () => gunColumns(page, pause[0]);
  check((await gunAt()).join() === '40', 'the gun is not in column 40 at the pause');

  await page.keyboard.press('Space'); // any key starts play
  await page.keyboard.press('ArrowRight');
  const moved = await until('the gun to move right', async () => {
    const cols = await gunAt();
    return cols.length === 1 && cols[0] > 41 ? cols[0] : 0;
  });
  await page.keyboard.press('ArrowDown');
  // Stopped: the gun keeps one column while the play goes on.
  const stopped = await until('the gun to stop', async () => {
    const first = await gunAt();
    await new Promise((resolve) => setTimeout(resolve, 300));
    const second = await gunAt();
    return first.length === 1 && first.join() === second.join() ? first[0] : 0;
  });
  check(stopped >= moved, `the gun went back from ${moved} to ${stopped}`);
  const kept = await page.evaluate(() => window.keptFromBrowser.join(' '));
  check(kept === 'F1:true Enter:true Enter:true  :true ArrowRight:true ArrowDown:true',
        `keys kept from the browser: ${kept}`);

  // Esc in play clears the screen to the standing black and ends the program.
  await page.keyboard.press('Escape');
  await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden));
  await until('a black screen', async () => {
    const pixels = await canvasPixels(page);
    for (let i = 0; i < pixels.length; i += 4) {
      if (!pixels.subarray(i, i + 4).equals(black)) {
        return false;
      }
    }
    return true;
  });
});
