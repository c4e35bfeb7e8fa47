// The page draws in the palette its query names (?palette=...): the opening notice in the
// deuteranopia palette's yellow on its blue, and with a name it does not know, in the text
// mode's own colours.
import { canvasPixels, check, openPage, run, until } from './page.mjs';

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
});
