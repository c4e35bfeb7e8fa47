// Once opened, the page plays offline: its service worker keeps every file, so with the network
// gone (and the server stopped) a reload still starts the game and plays to the level pause.
// Served by tools/serve.py, as `make serve` does. The manifest names the game, stands alone and
// has the icons the browser needs to install it.
import { check, openPage, run, serve, toLevelPause, until } from './page.mjs';

await run('the page plays offline once it has been opened', async ({ browser, pageDir }) => {
  const own = await serve(pageDir, { servePy: true }); // make serve's own server, to stop
  const { page } = await openPage(browser, own.url);
  await until('the service worker to control the page',
              () => page.evaluate(() => navigator.serviceWorker.controller !== null));

  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  check(manifest.name === 'Zendrak' && manifest.display === 'standalone' &&
        /^#[0-9a-f]{6}$/i.test(manifest.background_color),
        `the manifest: ${JSON.stringify(manifest)}`);
  const sizes = manifest.icons.map((icon) => icon.sizes).join(' ');
  check(sizes.includes('192x192') && sizes.includes('512x512'), `the icons' sizes: ${sizes}`);

  own.server.closeAllConnections();
  await new Promise((resolve) => own.server.close(resolve));
  await page.setOfflineMode(true);
  const fromWorker = [];
  page.on('response', (response) => fromWorker.push(response.fromServiceWorker()));
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => 'ready' in document.getElementById('start-text').dataset,
                             { timeout: 20000 });
  check(fromWorker.length > 0 && fromWorker.every(Boolean),
        'a file of the page came from elsewhere than the service worker');
  await toLevelPause(page);
});
