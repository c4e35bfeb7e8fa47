// The page uses the screen it has: on a phone, upright and on its side, the closing screen
// (its score and level and the link to the game included) stays inside the picture, and upright
// the buttons take the height under it; in full screen the picture takes the largest scale that
// fits, whole where one of 2 device pixels a pixel or more fits, else as large as fits, crisp.
import { check, expectedScreen, openPage, run, until, waitForPicture } from './page.mjs';

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The shown parts of the closing screen that stand outside the canvas.
const outside = (page) => page.evaluate(() => {
  const picture = document.getElementById('canvas').getBoundingClientRect();
  const out = [];
  for (const part of document.querySelectorAll('#closing > *, #closing button, #closing input')) {
    const box = part.getBoundingClientRect();
    if (box.width > 0 && (box.left < picture.left - 0.5 || box.top < picture.top - 0.5 ||
                          box.right > picture.right + 0.5 || box.bottom > picture.bottom + 0.5)) {
      out.push(`${part.id || part.tagName} at ${box.left},${box.top} to ` +
               `${box.right},${box.bottom}`);
    }
  }
  return out.length === 0 ? '' : `${out.join('; ')}, the picture ${picture.left},${picture.top} ` +
                                 `to ${picture.right},${picture.bottom}`;
});

await run('the page uses the screen', async ({ browser, url }) => {
  // A phone, upright and on its side, to the level pause and Esc: the closing screen with the
  // link.
  let page;
  let context;
  for (const viewport of [phone, { ...phone, width: phone.height, height: phone.width }]) {
    ({ page, context } = await openPage(browser, url, { viewport }));
    const side = `${viewport.width} x ${viewport.height}`;
    await page.tap('#start');
    await waitForPicture(page, expectedScreen([]).pictures);
    await page.keyboard.press('x');
    await page.keyboard.press('i');
    await page.keyboard.type('Zo');
    await page.keyboard.press('Enter');
    await waitForPicture(page, expectedScreen(['x', 'i', 'text:Zo', 'Enter']).pictures);
    await page.keyboard.press('Escape');
    await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden));
    const score = await page.$eval('#closing', (panel) => panel.innerText.replace(/\s+/g, ' '));
    check(score.includes('Score 0 at level 1'), `${side}: the closing screen says ${score}`);
    await page.tap('#copy-link');
    await until('the link', () => page.$eval('#link', (field) => !field.hidden));
    const spills = await outside(page);
    check(spills === '', `${side}: the closing screen spills over: ${spills}`);
    // The field shows where the link goes: this page's address and the replay after it.
    const shown = await page.$eval('#link', (field) => {
      const probe = document.createElement('span');
      const style = getComputedStyle(field);
      probe.style.cssText = 'position: absolute; white-space: pre; ' +
        `font-family: ${style.fontFamily}; font-size: ${style.fontSize}`;
      probe.textContent = `${location.origin}${location.pathname}#replay=`;
      document.body.append(probe);
      const needed = probe.getBoundingClientRect().width;
      probe.remove();
      return { needed, has: field.clientWidth, scrolled: field.scrollLeft };
    });
    check(shown.has >= shown.needed && shown.scrolled === 0,
          `${side}: the link field is ${shown.has} px wide, scrolled ${shown.scrolled}, ` +
          `for ${shown.needed}`);
    await context.close();
  }

  // The upright phone's buttons start under the picture and reach to the bottom of the screen.
  ({ page, context } = await openPage(browser, url, { viewport: phone }));
  await page.tap('#start');
  await waitForPicture(page, expectedScreen([]).pictures);
  const rows = await page.evaluate(() => {
    const picture = document.getElementById('canvas').getBoundingClientRect();
    const bar = document.getElementById('bar').getBoundingClientRect();
    const keys = [...document.querySelectorAll('#moves button, #actions button')]
      .map((button) => button.getBoundingClientRect()).filter((box) => box.width > 0);
    return { under: Math.min(...keys.map((box) => box.top)) - picture.bottom,
             over: bar.top - Math.max(...keys.map((box) => box.bottom)),
             left: innerHeight - bar.bottom };
  });
  check(rows.under <= 16 && rows.over <= 16 && rows.left <= 16,
        `the phone's rows: the keys from ${rows.under} px under the picture to ${rows.over} px ` +
        `over the bar, ${rows.left} px left under it`);
  await context.close();

  // Full screen: 1280 x 800 takes the whole width (1280 x 711, no whole scale but 1 fits),
  // 1920 x 1080 the whole scale 2.
  for (const [width, height, expected] of [[1280, 800, 1280], [1920, 1080, 1440]]) {
    ({ page, context } = await openPage(browser, url, {
      viewport: { width, height, deviceScaleFactor: 1 } }));
    await page.click('#fullscreen');
    await until('full screen', () => page.evaluate(() => document.fullscreenElement !== null));
    const box = () => page.$eval('#canvas', (canvas) => {
      const { width, height, right, bottom } = canvas.getBoundingClientRect();
      return { width, height, right, bottom };
    });
    const picture = await until('the picture to grow', async () => {
      const now = await box();
      return now.width > 720 && now;
    }, 5000).catch(box);
    check(Math.round(picture.width) === expected && picture.bottom <= height + 0.5 &&
          picture.right <= width + 0.5,
          `full screen at ${width} x ${height}: the picture is ${picture.width} x ` +
          `${picture.height}`);
    await context.close();
  }
});
