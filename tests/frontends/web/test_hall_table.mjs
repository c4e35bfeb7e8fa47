// The hall's table as a web page, in Chromium against the real zendrak-hall on a real SQLite
// store: every row inside the width of a phone and of a desktop, 20 runs a page with the next
// and previous pages, a player's best by name, each row linked to the page that watches it, and
// names with HTML shown as the characters they are, running nothing and fetching nothing.
import { execFileSync } from 'node:child_process';
import { check } from './page.mjs';
import { readReplay, runWithHall, withName } from './hall.mjs';

const hostile = ['<script>alert(1)</script>', '"><img src=x onerror=alert(1)>',
                 "';DROP TABLE runs;--", '&lt;b&gt;&amp;'];

// The table's rows as the page shows them.
const rows = (page) => page.$$eval('tbody tr', (trs) => trs.map((tr) => ({
  cells: [...tr.cells].map((td) => td.textContent),
  link: tr.querySelector('a').getAttribute('href'),
  right: tr.getBoundingClientRect().right,
})));

await runWithHall('the hall of fame as a web page', async ({ browser, hall }) => {
  const game = readReplay('whole-game-a.zr');
  const ids = [];
  for (let i = 1; i <= 24; ++i) {
    const { status, body } = await hall.post(withName(game, `P${String(i).padStart(2, '0')}`));
    check(status === 201, `run ${i}: ${status} ${JSON.stringify(body)}`);
    ids.push(body.runs[0].id);
  }
  // The game takes a name of at most 10 characters; the store holds what it is given, so the
  // longer ones go in by hand, as a hall with another client might have them.
  const typed = await hall.post(withName(game, '<script>a'));
  check(typed.status === 201, `a name with HTML: ${typed.status}`);
  ids.push(typed.body.runs[0].id);
  // A run's id is its replay's hash, with -N after it for the replay's game over N past the first.
  const sql = hostile.map((name, i) => {
    const id = ids[20 + i];
    return `UPDATE runs SET name = '${name.replace(/'/g, "''")}' WHERE game = ` +
           `${Number(id.slice(65)) || 1} AND replay = ` +
           `(SELECT key FROM replays WHERE id = '${id.slice(0, 64)}');`;
  }).join('\n');
  execFileSync('sqlite3', [hall.store], { input: sql });
  const names = ids.map((id, i) => (i >= 20 ? hostile[i - 20] : `P${String(i + 1).padStart(2, '0')}`));
  names[24] = '<script>a';
  const hostileRun = await hall.get(`/api/runs/${ids[21]}`);
  check(hostileRun.body.name === hostile[1], `the store's name: ${hostileRun.body.name}`);

  const response = await fetch(hall.url);
  const policy = response.headers.get('content-security-policy') ?? '';
  check(policy.includes("default-src 'self'") && policy.includes("script-src 'self'") &&
        policy.includes("frame-ancestors 'none'") && policy.includes("object-src 'none'"),
        `the policy: ${policy}`);
  check(response.headers.get('x-content-type-options') === 'nosniff', 'no nosniff');
  check(response.headers.get('content-type').startsWith('text/html'), 'not HTML');

  for (const viewport of [{ width: 390, height: 844, isMobile: true, hasTouch: true,
                            deviceScaleFactor: 3 },
                          { width: 1280, height: 800 }]) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(viewport);
    const dialogs = [];
    const requests = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss();
    });
    page.on('request', (request) => requests.push(request.url()));
    await page.goto(hall.url, { waitUntil: 'load' });
    const first = await rows(page);
    check(first.length === 20, `${viewport.width}: ${first.length} rows on the first page`);
    check(first.every((row, i) => row.cells[0] === String(i + 1) &&
                      row.cells[1] === names[i] && row.cells[2] === '-50' &&
                      row.cells[3] === '2' && row.cells[4] === 'A' &&
                      /^\d{4}-\d\d-\d\d$/.test(row.cells[5]) && row.cells[6] === 'V' &&
                      row.link === `/play/#run=${ids[i]}`),
          `${viewport.width}: the first page ${JSON.stringify(first.slice(0, 3))}`);
    const width = await page.evaluate(() => ({ inner: window.innerWidth,
                                              scroll: document.documentElement.scrollWidth }));
    check(width.inner === viewport.width && width.scroll <= width.inner,
          `${viewport.width}: scrolls sideways: ${JSON.stringify(width)}`);
    check(first.every((row) => row.right <= width.inner),
          `${viewport.width}: a row past the width: ${first.map((r) => r.right)}`);

    // The next page: the hostile names, as characters.
    await Promise.all([page.waitForNavigation(), page.click('a[rel="next"]')]);
    const second = await rows(page);
    check(second.length === 5 && second.every((row, i) => row.cells[0] === String(21 + i) &&
                                              row.cells[1] === names[20 + i]),
          `${viewport.width}: the second page ${JSON.stringify(second)}`);
    check(second.every((row) => row.right <= width.inner) &&
          await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
          `${viewport.width}: the second page is wider than the screen`);
    check(await page.$$eval('img, script, iframe', (found) => found.length) === 0,
          'a name made an element');
    check(await page.$('a[rel="next"]') === null, 'a next page after the last');
    await Promise.all([page.waitForNavigation(), page.click('a[rel="prev"]')]);
    check((await rows(page))[0].cells[1] === 'P01', 'the previous page is not the first');
    check(await page.$('a[rel="prev"]') === null, 'a previous page before the first');
    // Give an injected handler a moment it would have had: the load and one more frame.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    check(dialogs.length === 0, `a dialog: ${dialogs}`);
    const strays = requests.filter((url) => !/\/(\?page=\d+)?$|\/hall\.css$|\/play\/icon\.svg$/.test(url));
    check(strays.length === 0, `requests a name caused: ${strays}`);
    await context.close();
  }

  // A player's best, by name, with its place in the whole table.
  const page = await browser.newPage();
  for (const [name, place] of [['P07', 7], [hostile[0], 21]]) {
    await page.goto(`${hall.url}?name=${encodeURIComponent(name)}`, { waitUntil: 'load' });
    const best = await rows(page);
    check(best.length === 1 && best[0].cells[0] === String(place) && best[0].cells[1] === name,
          `the best of ${name}: ${JSON.stringify(best)}`);
    check(await page.$eval('.who', (span) => span.textContent) === name, `the title of ${name}`);
  }
  await page.goto(`${hall.url}?name=Nobody`, { waitUntil: 'load' });
  check((await rows(page)).length === 0 &&
        (await page.$eval('.none', (p) => p.textContent)).includes('No run'), 'Nobody has a run');
  for (const bad of ['?page=0', '?page=x', '?page=-1']) {
    const answer = await fetch(`${hall.url}${bad}`);
    check(answer.status === 400, `${bad}: ${answer.status}`);
  }
  await page.close();
}, { args: ['--rate', '0'] });
