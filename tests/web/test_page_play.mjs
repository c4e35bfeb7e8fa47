// From the opening notice through the speed and the name to the level pause, then play: the
// Right arrow moves the gun along row 23, Down stops it.
import { canvasPixels, cellPixels, check, expectedScreen, openPage, run, until,
         waitForPicture } from './page.mjs';

await run('x, a speed and a name reach the level pause; an arrow moves the gun', async ({ browser, url }) => {
  const { page } = await openPage(browser, url);
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([]).pictures);
  await page.keyboard.press('x');
  await waitForPicture(page, expectedScreen(['x']).pictures);
  // Speed I, the slowest pace: the gun has time to move before a missile comes down.
  await page.keyboard.press('i');
  await page.keyboard.type('Ann');
  await page.keyboard.press('Enter');
  const pause = expectedScreen(['x', 'i', 'text:Ann', 'Enter']).pictures;
  await waitForPicture(page, pause);

  // The gun stands in column 40 of row 23 at the pause.
  const gun = cellPixels(pause[0], 23, 40);
  const gunAt = async () => {
    const pixels = await canvasPixels(page);
    const cols = [];
    for (let col = 1; col <= 80; ++col) {
      if (cellPixels(pixels, 23, col).equals(gun)) {
        cols.push(col);
      }
    }
    return cols;
  };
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
});
