// A phone's screen (390 x 844 CSS pixels at 3 device pixels each, touch), upright and on its
// side: the whole picture is on screen, and taps alone reach play (the start, the notice, speed
// I, a name typed through the text input, the level pause and its help) and move the gun and
// fire, shield and bomb. The buttons are big enough for a thumb, never over the picture, hide
// while a keyboard is in use, and the page scrolls nothing.
import { check, expectedScreen, gunColumns, openPage, run, until,
         waitForPicture } from './page.mjs';

// What is wrong with the layout now: the picture off screen, a shown button over it or under
// 44 CSS pixels, a button on the wrong side of it, anything to scroll.
function layoutProblems(page, upright) {
  return page.evaluate((upright) => {
    const problems = [];
    const box = (element) => element.getBoundingClientRect();
    const picture = box(document.getElementById('canvas'));
    const { innerWidth: width, innerHeight: height } = window;
    if (picture.left < 0 || picture.top < 0 || picture.right > width + 0.5 ||
        picture.bottom > height + 0.5) {
      problems.push(`the picture at ${picture.left},${picture.top} to ${picture.right},${picture.bottom}`);
    }
    const scroller = document.scrollingElement;
    if (scroller.scrollHeight > height || scroller.scrollWidth > width) {
      problems.push(`the page scrolls: ${scroller.scrollWidth} x ${scroller.scrollHeight}`);
    }
    for (const button of document.querySelectorAll('#app button, #app input')) {
      const b = box(button);
      if (b.width === 0 || button.closest('.panel')) {
        continue; // not shown, or a panel over the picture
      }
      const name = button.textContent.trim() || button.getAttribute('aria-label');
      if (b.width < 44 || b.height < 44) {
        problems.push(`${name} is ${b.width} x ${b.height}`);
      }
      const apart = b.right <= picture.left || b.left >= picture.right ||
                    b.bottom <= picture.top || b.top >= picture.bottom;
      if (!apart) {
        problems.push(`${name} is over the picture`);
      }
      const placed = upright ? b.top >= picture.bottom
                             : b.right <= picture.left || b.left >= picture.right;
      if (!placed) {
        problems.push(`${name} is not ${upright ? 'under' : 'beside'} the picture`);
      }
      if (b.left < 0 || b.top < 0 || b.right > width + 0.5 || b.bottom > height + 0.5) {
        problems.push(`${name} is off screen`);
      }
    }
    return problems;
  }, upright);
}

// The keys the page hands the game from now on, by their names. (A shot shows nothing while
// the net hangs over the gun, so the test sees the Fire button's key go in.)
function watchKeys(page) {
  return page.evaluate(() => {
    window.keysGiven = [];
    const give = Module._zendrak_key;
    Module._zendrak_key = (text, modifiers) => {
      window.keysGiven.push(Module.UTF8ToString(text));
      return give(text, modifiers);
    };
  });
}

const phones = [
  { upright: true, viewport: { width: 390, height: 844 } },
  { upright: false, viewport: { width: 844, height: 390 } },
];

await run('taps alone play on a phone, upright and on its side', async ({ browser, url }) => {
  for (const { upright, viewport } of phones) {
    const side = upright ? 'upright' : 'on its side';
    const { page, context } = await openPage(browser, url, {
      viewport: { ...viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
    const fits = async (where) => {
      const problems = await layoutProblems(page, upright);
      check(problems.length === 0, `${side}, ${where}: ${problems.join('; ')}`);
    };
    const widthUsed = await page.$eval('#canvas', (c) => c.getBoundingClientRect().width);
    check(widthUsed >= (upright ? 360 : 440), `${side}: the picture is only ${widthUsed} px wide`);

    await page.tap('#start');
    await waitForPicture(page, expectedScreen([]).pictures);
    await fits('the notice');
    await page.tap('#canvas'); // any key
    await waitForPicture(page, expectedScreen(['x']).pictures);
    await fits('the speed screen');
    await page.tap('#actions [data-button="touch-speed-i"]');
    await waitForPicture(page, expectedScreen(['x', 'i']).pictures);
    await until('the name input to have the focus',
                () => page.evaluate(() => document.activeElement.id === 'name'));
    await fits('the name line');
    // The phone's keyboard types into the input; its Backspace too.
    await page.keyboard.type('Zoq');
    await page.tap('#actions [data-button="touch-backspace"]');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('ë');
    await page.tap('#line [data-button="touch-enter"]');
    const name = ['x', 'i', 'text:Z', 'code:137', 'Enter'];
    const pause = expectedScreen(name).pictures;
    await waitForPicture(page, pause);
    await fits('the level pause');

    await page.tap('#actions [data-button="touch-help"]');
    await waitForPicture(page, expectedScreen([...name, 'F1']).pictures);
    await page.tap('#canvas');
    await page.tap('#canvas');
    await waitForPicture(page, pause);

    await page.tap('#actions [data-button="touch-play"]'); // play
    await until('the moves to show', () => page.$eval('#moves', (m) => !m.hidden));
    await fits('play');
    await page.tap('#moves [data-button="touch-right"]');
    const moved = await until('the gun to move right', async () => {
      const cols = await gunColumns(page, pause[0]);
      return cols.length === 1 && cols[0] > 41 ? cols[0] : 0;
    });
    await page.tap('#moves [data-button="touch-stop"]');
    const stopped = await until('the gun to stop', async () => {
      const first = await gunColumns(page, pause[0]);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const second = await gunColumns(page, pause[0]);
      return first.length === 1 && first.join() === second.join() ? first[0] : 0;
    });
    check(stopped >= moved, `${side}: the gun went back from ${moved} to ${stopped}`);
    // Where the gun stopped depends on the moment of the taps: a missile may hit it there. The
    // hit's message wants C, and the phone offers it as a button.
    if (await page.$eval('#moves', (m) => m.hidden)) {
      const cButton = '#actions [data-button="touch-continue"]';
      await until('the C button after a hit', () =>
        page.$eval(cButton, (b) => !b.hidden && !b.closest('.keyset').hidden));
      await page.tap(cButton);
      await until('play again after a hit', () => page.$eval('#moves', (m) => !m.hidden));
    }
    await watchKeys(page);
    await page.tap('#actions [data-button="touch-fire"]');
    await page.tap('#actions [data-button="touch-shield"]');
    await page.tap('#actions [data-button="touch-bomb"]');
    const given = await page.evaluate(() => window.keysGiven.join('|'));
    check(given === ' |s|b', `${side}: Fire, Shield and Bomb gave the game ${given}`);

    // A keyboard in use hides the buttons; the next touch brings them back.
    await page.keyboard.press('ArrowDown');
    check(await page.$eval('#moves', (m) => m.hidden), `${side}: the buttons stayed at a key`);
    await page.tap('#canvas');
    check(await page.$eval('#moves', (m) => !m.hidden), `${side}: a touch left them hidden`);

    // Esc asks first: "Go on" goes on, "End it" ends the program.
    await page.tap('#escape');
    check(await page.$eval('#confirm', (p) => !p.hidden && p.textContent.includes('End the game?')),
          `${side}: Esc asked nothing`);
    await page.tap('#confirm-back');
    check(await page.$eval('#closing', (p) => p.hidden), `${side}: "Go on" ended the game`);
    await page.tap('#escape');
    await page.tap('#confirm-end');
    await until('the closing screen', () => page.$eval('#closing', (p) => !p.hidden));
    await context.close();
  }
});
