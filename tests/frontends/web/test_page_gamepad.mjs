// A gamepad with the standard mapping, there before the page loads: Start starts and is any key
// (the notice, speed I at the speed screen, Enter at the name, play at the level pause); the
// D-pad and the left stick move the gun and down stops it; A, X and Y fire, shield and bomb;
// Back asks before it ends the game. A pad pulled out changes nothing else, and one plugged in
// while playing is picked up.
import { check, expectedScreen, gunColumns, openPage, run, until,
         waitForPicture } from './page.mjs';

// The test's pads, as navigator.getGamepads() answers them.
function definePads() {
  const pad = (index) => ({
    id: `test pad ${index}`, index, connected: true, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  });
  window.testPads = [pad(0), null];
  navigator.getGamepads = () => window.testPads.slice();
  window.plugPad = (index, on) => {
    const event = new Event(on ? 'gamepadconnected' : 'gamepaddisconnected');
    event.gamepad = on ? pad(index) : window.testPads[index];
    window.testPads[index] = on ? event.gamepad : null;
    window.dispatchEvent(event);
  };
  window.keysGiven = [];
}

// Holds a button (or an axis at a value) for a few frames, then lets go.
async function press(page, what, pad = 0) {
  await page.evaluate(async ({ what, pad }) => {
    const frames = (n) => new Promise((resolve) => {
      const step = () => (n-- > 0 ? requestAnimationFrame(step) : resolve());
      step();
    });
    const set = (on) => {
      const p = window.testPads[pad];
      if (typeof what === 'number') {
        p.buttons[what] = { pressed: on, touched: on, value: on ? 1 : 0 };
      } else {
        p.axes[what.axis] = on ? what.value : 0;
      }
    };
    set(true);
    await frames(3);
    set(false);
    await frames(3);
  }, { what, pad });
}

const A = 0, B = 1, X = 2, Y = 3, BACK = 8, START = 9, DOWN = 13, RIGHT = 15;

await run('a gamepad plays the game', async ({ browser, url }) => {
  const { page } = await openPage(browser, url, { beforeLoad: definePads });
  await press(page, START);
  await waitForPicture(page, expectedScreen([]).pictures);
  await press(page, START);
  await waitForPicture(page, expectedScreen(['x']).pictures);
  await press(page, START); // speed I
  await waitForPicture(page, expectedScreen(['x', 'i']).pictures);
  await press(page, START); // an empty name
  const pause = expectedScreen(['x', 'i', 'Enter']).pictures;
  await waitForPicture(page, pause);
  await press(page, START);

  await press(page, RIGHT);
  const moved = await until('the gun to move right', async () => {
    const cols = await gunColumns(page, pause[0]);
    return cols.length === 1 && cols[0] > 41 ? cols[0] : 0;
  });
  await press(page, DOWN);
  const stopped = await until('the gun to stop', async () => {
    const first = await gunColumns(page, pause[0]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const second = await gunColumns(page, pause[0]);
    return first.length === 1 && first.join() === second.join() ? first[0] : 0;
  });
  check(stopped >= moved, `the gun went back from ${moved} to ${stopped}`);
  await press(page, { axis: 0, value: -1 }); // the left stick
  await until('the gun to move left',
              async () => (await gunColumns(page, pause[0]))[0] < stopped - 1);
  await press(page, { axis: 1, value: 1 });

  await page.evaluate(() => {
    const give = Module._zendrak_key;
    Module._zendrak_key = (text, modifiers) => {
      window.keysGiven.push(Module.UTF8ToString(text));
      return give(text, modifiers);
    };
  });
  for (const button of [A, X, Y]) {
    await press(page, button);
  }
  // Pulled out: nothing else changes; plugged in again (as another pad): it is read.
  await page.evaluate(() => window.plugPad(0, false));
  await page.keyboard.press('ArrowDown');
  await page.evaluate(() => window.plugPad(1, true));
  await press(page, X, 1);
  const given = await page.evaluate(() => window.keysGiven.join('|'));
  check(given === ' |s|b|ArrowDown|s', `the pads gave the game ${given}`);

  // Back asks; B says no, A says yes.
  await press(page, BACK, 1);
  check(await page.$eval('#confirm', (p) => !p.hidden), 'Back asked nothing');
  await press(page, B, 1);
  check(await page.$eval('#confirm', (p) => p.hidden), 'B left the question up');
  check(await page.$eval('#closing', (p) => p.hidden), 'B ended the game');
  await press(page, BACK, 1);
  await press(page, A, 1);
  await until('the closing screen', () => page.$eval('#closing', (p) => !p.hidden));
});
