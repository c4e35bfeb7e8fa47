// The champions table in the browser's storage: seeded as a new CHAMPS file is, shown from
// the stored bytes, taken in turns with other tabs; a lock held too long, a full storage and a
// storage the page may not use end in the game's own failure report.
import { check, expectedScreen, openPage, run, until, waitForPicture } from './page.mjs';

const toLevelPause = ['x', 'c', 'text:Ann', 'Enter'];

async function atLevelPause(browser, url, beforeLoad) {
  const { page, context } = await openPage(browser, url, { beforeLoad });
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([]).pictures);
  await page.keyboard.press('x');
  await page.keyboard.press('c');
  await page.keyboard.type('Ann');
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen(toLevelPause).pictures);
  page.tab = context;
  return page;
}

// Another tab of the same browser takes the table's lock and keeps it until told.
async function holdLock(context, url) {
  const other = await context.newPage();
  await other.goto(url);
  await other.evaluate(() => new Promise((held) => {
    navigator.locks.request('zendrak.CHAMPS', () => new Promise((release) => {
      window.releaseTable = release;
      held();
    }));
  }));
  return other;
}

function storedBytes(page) {
  return page.evaluate(() => {
    const text = localStorage.getItem('zendrak.CHAMPS') ?? '';
    return Array.from(text, (c) => c.charCodeAt(0));
  });
}

await run('the champions table in the browser storage', async ({ browser, url }) => {
  // A new table: five places of Vaxel, 1008540 - 1719 k, in 15-byte records.
  let page = await atLevelPause(browser, url);
  await page.keyboard.press('s');
  await waitForPicture(page, expectedScreen([...toLevelPause, 's']).pictures);
  let seed = '';
  for (let k = 1; k <= 5; ++k) {
    seed += 'Vaxel  ' + ` ${1008540 - 1719 * k}`.padEnd(8);
  }
  const stored = Buffer.from(await storedBytes(page)).toString('latin1');
  check(stored === seed, `the stored table: ${JSON.stringify(stored)}`);

  // A table already in the storage is shown as it stands, and not seeded again.
  const table = Buffer.from('Mia     1500000Bo       999999', 'latin1');
  page = await atLevelPause(browser, url);
  await page.evaluate((text) => localStorage.setItem('zendrak.CHAMPS', text),
                      table.toString('latin1'));
  await page.keyboard.press('s');
  await waitForPicture(page,
                       expectedScreen(['--champs', table.toString('hex'), ...toLevelPause, 's'])
                           .pictures);
  check(Buffer.from(await storedBytes(page)).equals(table), 'the shown table was changed');

  // While another tab holds the table, the game waits for it; then it seeds the table once.
  page = await atLevelPause(browser, url);
  const other = await holdLock(page.tab, url);
  await page.keyboard.press('s');
  await until('the game to ask for the lock', () => other.evaluate(async () =>
    (await navigator.locks.query()).pending.some((lock) => lock.name === 'zendrak.CHAMPS')));
  await waitForPicture(page, expectedScreen(toLevelPause).pictures, 0); // nothing drawn yet
  await other.evaluate(() => window.releaseTable());
  const table0 = expectedScreen([...toLevelPause, 's']).pictures;
  await waitForPicture(page, table0);
  check(Buffer.from(await storedBytes(page)).toString('latin1') === seed, 'seeded twice');
  await other.close();

  // A lock held past the game's patience is the game's "Path/File access error".
  page = await atLevelPause(browser, url);
  await holdLock(page.tab, url);
  await page.keyboard.press('s');
  await waitForPicture(page, expectedScreen(['--champs-locked', ...toLevelPause, 's']).pictures,
                       20000);

  // A full storage: the game's "Disk full" over the table's frame.
  page = await atLevelPause(browser, url, () => {
    Storage.prototype.setItem = () => {
      throw new DOMException('The quota has been exceeded', 'QuotaExceededError');
    };
  });
  await page.keyboard.press('s');
  await waitForPicture(page, expectedScreen(['--champs-full', ...toLevelPause, 's']).pictures);

  // Storage the page may not use: the game's own report, then the closing screen.
  page = await atLevelPause(browser, url, () => {
    Object.defineProperty(window, 'localStorage', {
      get() {
        throw new DOMException('The storage is off', 'SecurityError');
      },
    });
  });
  await page.keyboard.press('s');
  await waitForPicture(page, expectedScreen(['--champs-denied', ...toLevelPause, 's']).pictures);
  await page.keyboard.press('Enter');
  await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden));
  const reason = await page.$eval('#closing-reason', (p) => (p.hidden ? '' : p.textContent));
  check(reason === 'Permission denied', `the closing screen says: ${reason}`);
});
