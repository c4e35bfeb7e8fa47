// Sending a game from the page to the hall of fame that serves it, in Chromium against the real
// zendrak-hall on a real SQLite store: a game played to a game over in the page (the keys of a
// committed replay, by its link) is sent from the closing screen and its place is shown, with a
// link to it in the table; sent while the hall is stopped, it waits in the page's storage and
// goes by itself once the hall is there again on the same port, exactly once. A page served
// alone offers nothing of it.
import { deflateRawSync } from 'node:zlib';
import { check, openPage, serve, until } from './page.mjs';
import { readReplay, runWithHall } from './hall.mjs';

const game = readReplay('whole-game-a.zr');
const link = (url, text) => `${url}#replay=${deflateRawSync(Buffer.from(text)).toString('base64url')}`;
const shown = (page, selector) => page.$eval(selector, (element) => !element.hidden);

// The game played to its end in the page, at its closing screen.
async function playedToTheEnd(browser, url, text = game) {
  const { page } = await openPage(browser, link(url, text));
  await until("the link's game to watch", () => page.$eval(
    '#start-text', (p) => p.textContent.includes("watch this link's game")));
  await page.keyboard.press('Enter');
  await until('the closing screen', () => shown(page, '#closing'), 60000);
  return page;
}

await runWithHall('sending a game to the hall of fame', async ({ browser, hall, pageDir }) => {
  // Served alone, the page says nothing of a hall.
  const alone = await serve(pageDir);
  const single = await playedToTheEnd(browser, alone.url);
  check(!await shown(single, '#send') && !await shown(single, '#hall-note'),
        'a page served alone offers to send');
  await single.close();
  alone.server.close();

  // The player's own game asks for a session token as it starts; a watched one does not.
  const own = (await openPage(browser, `${hall.url}play/`)).page;
  check(!/GET \/api\/session/.test(hall.log), 'a token asked for before the game');
  await own.keyboard.press('Enter');
  await until('a session token asked for', () => / GET \/api\/session 200 /.test(hall.log));
  await own.close();

  // Sent: the place, its link into the table, and the row there.
  const asked = hall.log.split('/api/session').length;
  const page = await playedToTheEnd(browser, `${hall.url}play/`);
  check(hall.log.split('/api/session').length === asked, 'a watched game asked for a token');
  check(await shown(page, '#send'), 'no "Send to the hall of fame"');
  const sent = Date.now();
  await page.click('#send');
  await until('the place', () => page.$('#send-note a[data-place]'), 15000);
  const took = Date.now() - sent;
  const note = await page.$eval('#send-note', (p) => p.textContent);
  check(note === 'Score -50 in the hall of fame: 1st of 1', `the closing screen says ${note}`);
  check(!await shown(page, '#send'), 'still offered once sent');
  const href = await page.$eval('#send-note a', (a) => a.href);
  check(href === `${hall.url}?page=1`, `the link to the table: ${href}`);
  console.log(`from "Send" to the place shown: ${took} ms`);
  await page.goto(href, { waitUntil: 'load' });
  const row = await page.$$eval('tbody tr', (trs) => trs.map((tr) => [...tr.cells]
    .map((td) => td.textContent)));
  check(row.length === 1 && row[0][0] === '1' && row[0][1] === 'Ann' && row[0][2] === '-50',
        `the table: ${JSON.stringify(row)}`);
  await page.close();

  // Sent while the hall is stopped: it waits, and goes once the hall answers again.
  const { body } = await hall.get('/api/runs');
  check(body.total === 1, `runs before: ${body.total}`);
  const other = game.replace('32 97 65 110 110 13', '32 97 66 111 13'); // Bo
  const waiting = await playedToTheEnd(browser, `${hall.url}play/`, other);
  // The page's service worker keeps the page's files, not the hall's answers: with the hall
  // stopped, a session token is not answered from a copy.
  await until('the service worker in control', () => waiting.evaluate(
    () => navigator.serviceWorker.controller !== null), 15000);
  await waiting.evaluate(() => fetch('/api/session', { cache: 'no-store' }));
  await hall.stop();
  const copied = await waiting.evaluate(() => fetch('/api/session')
    .then((response) => `answered ${response.status}`, () => 'no answer'));
  check(copied === 'no answer', `with the hall stopped, /api/session was ${copied}`);
  await waiting.click('#send');
  await until('the page to say the game waits', () => waiting.$eval(
    '#hall-note', (p) => !p.hidden && p.textContent.startsWith('A game waits')), 15000);
  const stored = await waiting.evaluate(() => JSON.parse(localStorage.getItem('zendrak.hall.outbox')));
  check(stored.length === 1 && stored[0].text.includes('66 111 13'), 'not in the storage');
  await hall.start();
  await until('the waiting game to arrive', () => waiting.$('#send-note a[data-place]'), 60000);
  check(await waiting.$eval('#send-note', (p) => p.textContent) ===
        'Score -50 in the hall of fame: 2nd of 2', 'the place after the wait');
  check(!await shown(waiting, '#hall-note'), 'still says it waits');
  check(await waiting.evaluate(() => localStorage.getItem('zendrak.hall.outbox')) === '[]',
        'still in the storage');
  await waiting.reload({ waitUntil: 'load' });
  await waiting.waitForFunction(() => 'ready' in document.getElementById('start-text').dataset);
  const after = await hall.get('/api/runs');
  check(after.body.total === 2 && after.body.runs[1].name === 'Bo', `runs after: ${after.body.total}`);
  const posts = hall.log.split('\n').filter((line) => / POST \/api\/runs 20[01] /.test(line));
  check(posts.length === 1, `sent ${posts.length} times since the start again`);
}, { expectedErrors: /ERR_CONNECTION_REFUSED/ });
