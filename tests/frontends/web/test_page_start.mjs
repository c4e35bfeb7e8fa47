// The page loads without an error, waits on its start screen, and after the start key the
// canvas shows the opening notice exactly as the rasteriser draws the game's screen.
import { canvasPixels, check, expectedScreen, openPage, run, waitForPicture } from './page.mjs';

// The text mode's blue and yellow, the opening notice's only colours.
const blue = [0x00, 0x00, 0xaa];
const yellow = [0xff, 0xff, 0x55];

await run('the opening notice after the start key', async ({ browser, url }) => {
  const { page } = await openPage(browser, url);
  check(await page.$eval('#start', (panel) => !panel.hidden), 'no start screen');
  const advice = await page.$eval('#start', (panel) => panel.innerText.replace(/\s+/g, ' '));
  check(advice.includes('on a present-day computer, press I'),
        `the start screen does not advise speed I: ${advice}`);

  const before = await canvasPixels(page);
  await page.keyboard.press('Enter');
  const notice = expectedScreen([]).pictures;
  await waitForPicture(page, notice);
  check(await page.$eval('#start', (panel) => panel.hidden), 'the start screen stayed');

  // The picture holds the palette's blue and yellow and nothing else.
  const pixels = await canvasPixels(page);
  const colours = new Set();
  for (let i = 0; i < pixels.length; i += 4) {
    colours.add(pixels.subarray(i, i + 4).toString('hex'));
  }
  const hex = (rgb) => Buffer.from([...rgb, 255]).toString('hex');
  check(colours.size === 2 && colours.has(hex(blue)) && colours.has(hex(yellow)),
        `the notice's colours: ${[...colours].join(' ')}`);
  check(!before.equals(pixels), 'the canvas showed the notice before the start key');
});
