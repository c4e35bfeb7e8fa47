// The page draws in the palette its query names (?palette=...): the opening notice in the
// deuteranopia palette's yellow on its blue, and with a name it does not know, in the text
// mode's own colours. With ?blink=0 the shield's warning light shows in every picture of two
// seconds, as with the settings panel's blink off, where without it the light goes dark within
// them.
import { canvasPixels, cellPixels, check, openPage, run, toLevelPause, until } from './page.mjs';

const hex = (rgb) => Buffer.from([...rgb, 255]).toString('hex');

async function noticeColours(browser, url) {
  const { page, context } = await openPage(browser, url);
  await page.keyboard.press('Enter');
  let colours = new Set();
  await until('the opening notice in two colours', async () => {
    const pixels = await canvasPixels(page);
    colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      colours.add(pixels.subarray(i, i + 4).toString('hex'));
    }
    return colours.size === 2;
  });
  await context.close();
  return colours;
}

await run('the palette the query names', async ({ browser, url }) => {
  // Colours 1 and 14 of each palette (docs/palettes.md).
  const cases = [
    { query: '?palette=deuteranopia&blink=0', blue: [0x00, 0x00, 0xa2], yellow: [0xff, 0xff, 0x58] },
    { query: '?palette=tritanopia', blue: [0x00, 0x00, 0xb2], yellow: [0xef, 0xcf, 0x20] },
    { query: '?palette=no-such', blue: [0x00, 0x00, 0xaa], yellow: [0xff, 0xff, 0x55] },
  ];
  for (const { query, blue, yellow } of cases) {
    const colours = await noticeColours(browser, url + query);
    check(colours.has(hex(blue)) && colours.has(hex(yellow)),
          `${query}: the notice's colours are ${[...colours].join(' ')}`);
  }
  // The shield's light, two blocks at (3, 41) and (3, 42), in the text mode's dark grey.
  const darkGrey = hex([0x55, 0x55, 0x55]);
  const lightOn = async (page) => {
    const picture = await canvasPixels(page);
    let lit = 0;
    for (const col of [41, 42]) {
      const cell = cellPixels(picture, 3, col);
      for (let i = 0; i < cell.length; i += 4) {
        lit += cell.subarray(i, i + 4).toString('hex') === darkGrey ? 1 : 0;
      }
    }
    return lit > 9 * 16;
  };
  // Blinking, off by the query, and off by the settings panel's choice (its storage).
  const ways = [{ blink: true, query: '' }, { blink: false, query: '?blink=0' },
    { blink: false, query: '', kept: 'blink = false\n' }];
  for (const { blink, query, kept } of ways) {
    const { page, context } = await openPage(browser, url + query);
    if (kept) {
      await page.evaluate((text) => localStorage.setItem('zendrak.settings', text), kept);
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => 'ready' in document.getElementById('start-text').dataset);
    }
    await toLevelPause(page);
    await page.keyboard.press('Space');
    await page.keyboard.press('s'); // a shield: its light from its 405th tick, for 95 ticks
    await until('the shield\'s light', () => lightOn(page), 40000);
    if (blink) {
      await until('the light\'s dark phase', async () => !(await lightOn(page)), 2000);
    } else {
      const start = Date.now();
      let pictures = 0;
      while (Date.now() - start < 2000) {
        check(await lightOn(page), `the light went dark ${Date.now() - start} ms in`);
        ++pictures;
      }
      check(pictures >= 10, `only ${pictures} pictures in 2 s`);
    }
    await context.close();
  }
});
