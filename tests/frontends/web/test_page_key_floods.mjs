// Floods of keys on the page, as a paste or a stuck key would bring them: the keyboard holds 15
// keys. Forty letters pressed at the name prompt before the game reads one leave the first 15 in
// the line, and the dropped ones beep (800 Hz for a quarter of a second, the machine's BEEP);
// Ctrl+C behind them still breaks the line; Esc behind 1000 arrows in play still ends the
// program at once.
import { check, expectedScreen, openPage, run, toSpeedScreen, until,
         waitForPicture } from './page.mjs';

const letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN'; // 40 of them

// Presses the keys (KeyboardEvent init objects) one after another within one task of the page,
// so that the game reads none of them before the last is pressed.
function burst(page, keys) {
  return page.evaluate((all) => {
    for (const init of all) {
      window.dispatchEvent(new KeyboardEvent('keydown', init));
    }
  }, keys);
}

// A new page at the name prompt at speed I, with every tone the game asks for recorded.
async function atNamePrompt(browser, url) {
  const { page } = await openPage(browser, url);
  await toSpeedScreen(page);
  await page.keyboard.press('i');
  await waitForPicture(page, expectedScreen(['x', 'i']).pictures);
  await page.evaluate(() => {
    window.tonesAsked = [];
    const tone = ZendrakPage.tone;
    ZendrakPage.tone = (frequency, startMs, endMs) => {
      window.tonesAsked.push({ frequency, ms: endMs - startMs });
      tone(frequency, startMs, endMs);
    };
  });
  return page;
}

const typed = (text) => [...text].map((key) => ({ key }));

await run('a flood of keys keeps 15 of them; Esc and Ctrl+C behind it are kept', async ({ browser, url }) => {
  // Forty letters: the first 15 reach the line, and the rest beep.
  let page = await atNamePrompt(browser, url);
  await burst(page, typed(letters));
  const kept = ['x', 'i', `text:${letters.slice(0, 15)}`];
  await waitForPicture(page, expectedScreen(kept).pictures);
  const beeps = await until('the beep for the dropped keys', () => page.evaluate(
    () => window.tonesAsked.filter((t) => t.frequency === 800).map((t) => t.ms)));
  check(beeps.length === 1 && Math.abs(beeps[0] - 250) < 5,
        `the dropped keys asked for beeps of ${beeps.join(', ')} ms`);
  // The keyboard takes keys again once the game has read them: Enter accepts the line.
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([...kept, 'Enter']).pictures, 2000);
  await page.close();

  // Ctrl+C behind the flood takes the place of the newest letter, and breaks the line.
  page = await atNamePrompt(browser, url);
  await burst(page, [...typed(letters), { key: 'c', ctrlKey: true }]);
  await waitForPicture(page, expectedScreen(['x', 'i', `text:${letters.slice(0, 14)}`, 'code:3'])
    .pictures);
  await page.close();

  // In play the game reads a key a tick: Esc behind 1000 arrows ends the program within a
  // second or so, where the arrows alone would take 38 s at speed I.
  page = await atNamePrompt(browser, url);
  await page.keyboard.type('Ace');
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen(['x', 'i', 'text:Ace', 'Enter']).pictures);
  await page.keyboard.press('ArrowDown'); // starts play; Down only stops the gun
  const arrows = Array.from({ length: 1000 }, () => ({ key: 'ArrowRight' }));
  const start = Date.now();
  await burst(page, [...arrows, { key: 'Escape' }]);
  await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden), 40000);
  const took = (Date.now() - start) / 1000;
  console.log(`the program ended ${took.toFixed(2)} s after Esc behind 1000 arrows`);
  check(took < 2, `Esc behind 1000 arrows ended the program after ${took.toFixed(2)} s`);
});
