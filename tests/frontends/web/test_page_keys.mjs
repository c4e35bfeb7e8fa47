// The player's own keys in the page (docs/settings.md's [keys]): with the wasd preset, D in play
// moves the gun right into the refuge as the Right arrow does, the name typed with the same
// letters stays those letters, a touch button gives its own key, and the page's recording of the game holds the game's keys, read
// for read as with the arrow; a settings file or a choice of the panel (a preset, an action's
// own keys) that gives one key to two actions at one place is refused with the native game's
// line; the keys go out in a
// settings.toml that the native game reads as the same keys, and come back the same.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check, expectedScreen, gunColumns, importSettings, openPage, run, toSpeedScreen,
         until, waitForPicture } from './page.mjs';

const zendrak = process.argv[4];
const folder = mkdtempSync(join(tmpdir(), 'zendrak-page-keys-'));

// The replay's keys in the order read, without its comments and runs of empty reads.
function keysRead(replay) {
  const lines = replay.split('\n');
  check(lines[0] === 'zendrak replay 1', `no replay: ${lines[0]}`);
  const tokens = [];
  for (const line of lines.slice(1)) {
    for (const token of line.split('#')[0].split(/\s+/).filter(Boolean)) {
      if (token === 'end') {
        return tokens;
      }
      if (!token.startsWith('-')) {
        tokens.push(token);
      }
    }
  }
  return tokens;
}

// A page whose stored settings are text (none: no settings), ready to start.
async function pageWith(browser, url, text) {
  const opened = await openPage(browser, url);
  if (text !== null) {
    await opened.page.evaluate((kept) => localStorage.setItem('zendrak.settings', kept), text);
    await opened.page.reload({ waitUntil: 'load' });
    await opened.page.waitForFunction(
      () => 'ready' in document.getElementById('start-text').dataset);
  }
  return opened;
}

// Speed I, the name Wasd, then right (a key's name for puppeteer) in play until the gun stands
// alone in the refuge, column 80; the touch screen's shield; Esc. Answers the keys the page
// recorded.
async function rightIntoTheRefuge(browser, url, settings, right) {
  const { page, context } = await pageWith(browser, url, settings);
  await toSpeedScreen(page);
  await page.keyboard.press('i');
  await page.keyboard.type('Wasd');
  await page.keyboard.press('Enter');
  const pause = expectedScreen(['x', 'i', 'text:Wasd', 'Enter']).pictures;
  await waitForPicture(page, pause); // the name kept its letters
  await page.keyboard.press('Space');
  await page.keyboard.press(right);
  await until(`the gun in the refuge after ${right}`, async () => {
    const cols = await gunColumns(page, pause[0]);
    return cols.length === 1 && cols[0] === 80;
  });
  // The touch screen's shield is the game's S, which wasd gives to stop: the button's stays S.
  await page.$eval('[data-button="touch-shield"]', (button) => button.click());
  await page.keyboard.press('Escape');
  await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden));
  const replay = await page.evaluate(
    () => Module.UTF8ToString(Module._zendrak_replay(), Module._zendrak_replay_length()));
  await context.close();
  return keysRead(replay);
}

const importText = (page, name, text) => importSettings(page, folder, name, text);

// The settings.toml the panel writes.
async function exported(page) {
  await page.evaluate(() => {
    window.exported = undefined;
    const made = URL.createObjectURL;
    URL.createObjectURL = (blob) => { window.exported = blob; return made(blob); };
  });
  await page.click('#settings-export');
  await until('the file written', () => page.evaluate(() => window.exported !== undefined));
  return page.evaluate(() => window.exported.text());
}

// The [keys] of a settings text as the native game reads them, without where each came from.
function nativeKeys(text) {
  const path = join(folder, 'native.toml');
  writeFileSync(path, text);
  const shown = execFileSync(zendrak, ['--settings', path, '--settings-show'], { encoding: 'utf8' });
  return shown.slice(shown.indexOf('[keys]')).replace(/ # \w+$/gm, '');
}

await run('the player\'s keys', async ({ browser, url }) => {
  const remapped = await rightIntoTheRefuge(browser, url, '[keys]\npreset = "wasd"\n', 'd');
  const arrow = await rightIntoTheRefuge(browser, url, null, 'ArrowRight');
  check(JSON.stringify(remapped) === JSON.stringify(arrow),
        `recorded with D: ${remapped}\nwith Right: ${arrow}`);
  // Wasd, Enter, then the space that leaves the pause, Right (scan code 77), S, Esc.
  check(remapped.slice(-9).join() === '87,97,115,100,13,32,0:77,115,27',
        `the recording ends ${remapped.slice(-9)}`);

  const { page, context } = await openPage(browser, url);
  await page.click('#settings-open');
  // One key for two actions where both count; at two places it is no fault.
  const files = [
    ['[keys]\npreset = "wasd"\n\nfire = ["A"]\n',
     'twice.toml:4: keys.fire: key "A" is bound twice (also to keys.left)'],
    ['[keys]\nleft = ["q"]\nend = ["q", "x"]\n',
     'twice.toml:3: keys.end: key "q" is bound twice (also to keys.left)'],
    ['[keys]\nhelp = ["F2"]\nscores = ["f2"]\n',
     'twice.toml:2: keys.help: key "F2" is bound twice (also to keys.scores)'],
    ['[keys]\npreset = "qwerty"\n', 'twice.toml:2: keys.preset: unknown value "qwerty" ' +
     '(use arrows, wasd, vi or numpad)'],
    ['[keys]\nleft = ["Left", "LeftArrow"]\n',
     'twice.toml:2: keys.left: unknown key name "LeftArrow"'],
    ['[keys]\npreset = "wasd"\ncontinue = ["a"]\nhelp = ["d"]\n', 'Read twice.toml.'],
  ];
  for (const [text, said] of files) {
    const note = await importText(page, 'twice.toml', text);
    check(note === said, `${JSON.stringify(text)}: said "${note}"`);
  }
  // The panel's preset against an action's own keys: vi gives H to left, which fire has.
  check(await importText(page, 'fire.toml', '[keys]\nfire = ["h", "\\\\", "\\""]\n') ===
        'Read fire.toml.', 'fire.toml refused');
  await page.select('#settings-form select[name="keys.preset"]', 'vi');
  const refused = await page.$eval('#settings-note', (p) => p.textContent);
  check(/^settings\.toml:\d+: keys\.fire: key "h" is bound twice \(also to keys\.left\)$/
    .test(refused), `the panel's vi said "${refused}"`);
  check(await page.$eval('#settings-form select[name="keys.preset"]', (s) => s.value) ===
        'arrows', 'the refused preset stayed chosen');
  await page.select('#settings-form select[name="keys.preset"]', 'numpad');
  check(await page.$eval('#settings-note', (p) => p.textContent) === '', 'numpad refused');
  // An action's own keys typed in the panel, checked as the file they make.
  const field = (action) => `#settings-form input[name="keys.${action}"]`;
  const typed = async (action, text) => {
    await page.$eval(field(action), (input, value) => {
      input.value = value;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }, text);
    return page.$eval('#settings-note', (p) => p.textContent);
  };
  check(await typed('bomb', ' q  Tab') === '', 'the bomb\'s keys refused');
  const twice = await typed('end', 'x Q');
  check(/^settings\.toml:\d+: keys\.end: key "Q" is bound twice \(also to keys\.bomb\)$/
    .test(twice), `the end's x Q said "${twice}"`);
  check(await page.$eval(field('end'), (input) => input.value) === '' &&
        await page.$eval(field('bomb'), (input) => input.value) === 'q Tab',
        'the panel does not show the keys kept');

  // Out and back: the native game reads the page's file as the keys it was given, and the
  // page reads it back to the same file.
  const text = await exported(page);
  check(/^preset = "numpad"$/m.test(text), `the file written: ${text}`);
  const given = '[keys]\npreset = "numpad"\nfire = ["h", "\\\\", "\\""]\n' +
    'bomb = ["q", "Tab"]\n';
  check(nativeKeys(text) === nativeKeys(given),
        `the native game reads ${nativeKeys(text)}\nfor ${nativeKeys(given)}`);
  check(await importText(page, 'other.toml', '[keys]\npreset = "wasd"\n') === 'Read other.toml.',
        'other.toml refused');
  check(await importText(page, 'settings.toml', text) === 'Read settings.toml.', 'not read back');
  const again = await exported(page);
  check(again === text, `read back and written: ${again}\nwritten first: ${text}`);
  check(await page.$eval('#settings-form select[name="keys.preset"]', (s) => s.value) ===
        'numpad', 'the panel does not show the preset read');
  await context.close();
  rmSync(folder, { recursive: true, force: true });
});
