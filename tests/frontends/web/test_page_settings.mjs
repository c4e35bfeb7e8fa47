// The page's settings panel: the Mute button's choice is its sound, its palette colours the next game's canvas (docs/palettes.md's
// values), its settings go out as a settings.toml and come back the same, a bad file is refused
// with the native game's line, a good one with the native game's other settings is taken, and
// with the pause on focus loss a blur stops the game's time until the focus comes back.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { canvasPixels, check, importSettings, openPage, run, toLevelPause,
         until } from './page.mjs';

const hex = (rgb) => Buffer.from([...rgb, 255]).toString('hex');
const folder = mkdtempSync(join(tmpdir(), 'zendrak-settings-'));

// The panel's fields as the settings file's values.
const fields = (page) => page.$eval('#settings-form', (form) => {
  const out = {};
  for (const field of form.elements) {
    if (field.name) {
      out[field.name] = field.type === 'checkbox' ? field.checked
        : field.type === 'range' ? Number(field.value) : field.value;
    }
  }
  return out;
});
const importText = (page, name, text) => importSettings(page, folder, name, text);

await run('the settings panel', async ({ browser, url }) => {
  const { page, context } = await openPage(browser, url);
  // The Mute button and the panel's sound are one setting, kept over a reload.
  await page.click('#mute');
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => 'ready' in document.getElementById('start-text').dataset);
  check(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')) === 'true',
        'the mute was not kept');
  await page.click('#settings-open');
  check((await fields(page)).sound === false, 'the panel says the sound is on');
  await page.click('#settings-form input[name=sound]');
  check(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')) === 'false',
        'the panel\'s sound left the Mute button pressed');
  check(await page.$eval('#settings', (d) => d.open), 'the panel did not open');
  await page.select('#settings-form select[name=palette]', 'deuteranopia');
  await page.click('#settings-form input[name=blink]');
  await page.click('#settings-close');

  // The next game is drawn in the deuteranopia palette: the notice's 1 and 14.
  await page.keyboard.press('Enter');
  await until('the notice in deuteranopia\'s blue and yellow', async () => {
    const pixels = await canvasPixels(page);
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      colours.add(pixels.subarray(i, i + 4).toString('hex'));
    }
    return colours.has(hex([0x00, 0x00, 0xa2])) && colours.has(hex([0xff, 0xff, 0x58]));
  });

  // Out as a file and back: the same settings.
  await page.evaluate(() => {
    const made = URL.createObjectURL;
    URL.createObjectURL = (blob) => { window.exported = blob; return made(blob); };
  });
  await page.keyboard.press('x');
  await until('the speed screen said', () => page.$eval('#announce',
    (p) => p.textContent.startsWith('Choose the speed')));
  await page.keyboard.press('Escape');
  await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden));
  await page.click('#settings-open');
  await page.$eval('#settings-form input[name=volume]', (range) => {
    range.value = '35';
    range.dispatchEvent(new Event('change', { bubbles: true }));
  });
  const before = await fields(page);
  check(before.palette === 'deuteranopia' && before.blink === false && before.volume === 35,
        `the panel kept ${JSON.stringify(before)}`);
  await page.click('#settings-export');
  await until('the file written', () => page.evaluate(() => window.exported !== undefined));
  const text = await page.evaluate(() => window.exported.text());
  check(/^volume = 35$/m.test(text) && /^palette = "deuteranopia"$/m.test(text),
        `the file written: ${text}`);
  await page.select('#settings-form select[name=palette]', 'monochrome');
  await page.click('#settings-form input[name=sound]');
  check(await importText(page, 'settings.toml', text) === 'Read settings.toml.', 'not read');
  const after = await fields(page);
  check(JSON.stringify(after) === JSON.stringify(before),
        `read back ${JSON.stringify(after)}, written ${JSON.stringify(before)}`);

  // Bad files: the line of the value and the setting, as the native game says; nothing taken.
  const bad = [
    ['volume = 40\n\nvolume2 = 3\n', 'bad.toml:3: volume2: unknown setting'],
    ['# a comment\nvolume = 140\n', 'bad.toml:2: volume: 140 is out of range (0 to 100)'],
    ['blink = "no"\n', 'bad.toml:1: blink: wants a boolean'],
    ['palette = "sepia"\n', 'bad.toml:1: palette: unknown value "sepia" (use vga, ' +
     'deuteranopia, protanopia, tritanopia, high-contrast or monochrome)'],
    ['sound = true\n[keys]\nleft = ["a", "Esc"]\n',
     'bad.toml:3: keys.left: Esc cannot be given: it always ends the game'],
    ['volume = 1\nvolume = 2\n', /^bad\.toml:2: not TOML: /],
    ['palette = "vga" ü\n', /^bad\.toml:1: not TOML: a character outside ASCII/],
  ];
  for (const [file, said] of bad) {
    const note = await importText(page, 'bad.toml', file);
    check(typeof said === 'string' ? note === said : said.test(note),
          `${JSON.stringify(file)}: said "${note}"`);
  }
  check(JSON.stringify(await fields(page)) === JSON.stringify(before), 'a bad file was taken');
  // The native game's own settings and a [keys] table are accepted (and not used).
  const native = 'colour = "256" # the terminal\'s\nframe-rate = 30\npalette = "tritanopia"\n' +
    '[keys]\npreset = "wasd"\nbomb = ["q"]\n';
  check(await importText(page, 'native.toml', native) === 'Read native.toml.', 'refused');
  check((await fields(page)).palette === 'tritanopia', 'the palette was not taken');
  await context.close();

  // The pause on focus loss: while the window is blurred, the picture of play stands still;
  // with the setting off, it goes on.
  for (const pause of [true, false]) {
    const { page: game, context: own } = await openPage(browser, url);
    await game.evaluate((on) => localStorage.setItem('zendrak.settings',
                                                     `pause-on-focus-loss = ${on}\n`), pause);
    await game.reload({ waitUntil: 'load' });
    await game.waitForFunction(() => 'ready' in document.getElementById('start-text').dataset);
    await toLevelPause(game);
    await game.keyboard.press('Space');
    await game.evaluate(() => window.dispatchEvent(new Event('blur')));
    await new Promise((resolve) => setTimeout(resolve, 300)); // the frame under way is drawn
    const still = await canvasPixels(game);
    let moved = false;
    const start = Date.now();
    while (Date.now() - start < 2000 && !moved) {
      moved = !(await canvasPixels(game)).equals(still);
    }
    check(moved !== pause, `pause ${pause}: the picture ${moved ? 'moved' : 'stood'} blurred`);
    await game.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until('the game going on', async () => !(await canvasPixels(game)).equals(still));
    await own.close();
  }
  rmSync(folder, { recursive: true, force: true });
});
