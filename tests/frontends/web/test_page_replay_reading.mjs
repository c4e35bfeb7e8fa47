// One reading of a replay's bytes: the page reads a replay as `zendrak --verify` reads the file
// (a NUL byte in a comment, bytes that are not UTF-8 in a bad token); and watching a replay plays
// from the table a replay starts from and writes nothing to the viewer's champions table.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import { check, expectedScreen, openPage, run, until, waitForPicture } from './page.mjs';

const zendrak = process.argv[4];
const linkTo = (url, bytes) => `${url}#replay=${deflateRawSync(bytes).toString('base64url')}`;
const startText = (page) => page.$eval('#start-text', (p) => p.textContent);
const closingShown = (page) => page.$eval('#closing', (panel) => !panel.hidden);

// `zendrak --verify` of the bytes as a file: its status and what it printed.
function verify(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'zendrak-verify-'));
  try {
    const file = join(dir, 'game.zr');
    writeFileSync(file, bytes);
    const done = spawnSync(zendrak, ['--verify', file], { encoding: 'latin1' });
    return { status: done.status, out: done.stdout.trim(), err: done.stderr.trim() };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The table in the browser's storage, as bytes; null when there is none.
const stored = (page) => page.evaluate(() => {
  const text = localStorage.getItem('zendrak.CHAMPS');
  return text === null ? null : Array.from(text, (c) => c.charCodeAt(0));
});
const setStored = (page, bytes) => page.evaluate((codes) => {
  localStorage.setItem('zendrak.CHAMPS', String.fromCharCode(...codes));
}, [...bytes]);

// Esc at the champions table goes back to the level pause; Esc there ends the program.
async function leave(page, keys) {
  await page.keyboard.press('Escape');
  await waitForPicture(page, expectedScreen([...keys, 'Esc']).pictures);
  await page.keyboard.press('Escape');
  await until('the closing screen', () => closingShown(page));
}

await run("a replay's bytes read as --verify reads them; watching leaves the table alone",
          async ({ browser, url }) => {
  check(zendrak && existsSync(zendrak), `no zendrak program given (${zendrak})`);

  // A NUL in a comment: both read the five keys after it, to the level pause.
  const nul = Buffer.from('zendrak replay 1\n# a\0b\n120 105 90 111 13\n', 'latin1');
  const verified = verify(nul);
  check(verified.status === 0 && / keys 5$/.test(verified.out), `--verify: ${verified.out}`);
  let page = (await openPage(browser, linkTo(url, nul))).page;
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen(['x', 'i', 'text:Zo', 'Enter']).pictures, 20000);
  await page.close();

  // Bytes that are not UTF-8 in a bad token: the same message, the bytes shown as \xNN.
  const bad = Buffer.from('zendrak replay 1\n120 12\xff\xfe\n', 'latin1');
  const refused = verify(bad);
  const message = refused.err.slice(refused.err.indexOf(' line '));
  check(refused.status === 2 && message.includes("'12\\xff\\xfe'"), `--verify: ${refused.err}`);
  page = (await openPage(browser, linkTo(url, bad))).page;
  const said = await startText(page);
  check(said.includes(message), `the page says ${said}, --verify ${message}`);
  await page.close();

  // Watching a link's game that looks at the table: it shows a new table (the one a replay
  // starts from), and the viewer's table, none or one of their own, stays as it was.
  const toTable = ['x', 'c', 'text:Ann', 'Enter', 's'];
  const link = linkTo(url, Buffer.from('zendrak replay 1\n120 99 65 110 110 13 115\n'));
  const mine = Buffer.from('Mia     1500000Bo       999999', 'latin1');
  for (const table of [null, mine]) {
    page = (await openPage(browser, link)).page;
    if (table !== null) {
      await setStored(page, table);
    }
    await page.keyboard.press('Enter');
    await waitForPicture(page, expectedScreen(toTable).pictures, 20000);
    await leave(page, toTable);
    const after = await stored(page);
    check(table === null ? after === null : Buffer.from(after).equals(table),
          `watching changed the viewer's table ${table}: ${after}`);
    await page.close();
  }

  // The player's own game, watched again, plays against the table as the game found it.
  page = (await openPage(browser, url)).page;
  await setStored(page, mine);
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([]).pictures);
  for (const key of ['x', 'c', 'A', 'n', 'n', 'Enter', 's']) {
    await page.keyboard.press(key);
  }
  const withMine = ['--champs', mine.toString('hex'), ...toTable];
  await waitForPicture(page, expectedScreen(withMine).pictures);
  await leave(page, withMine);
  await page.click('#watch'); // the recording's own Esc keys end it
  await waitForPicture(page, expectedScreen(withMine).pictures, 20000);
  await until('the closing screen after watching', () => closingShown(page), 20000);
  check(Buffer.from(await stored(page)).equals(mine), 'watching changed the table');
  await page.close();
});
