// The page's service worker: it keeps a copy of every file of the page, so that once opened the
// game plays offline and the browser can install it. Online it still asks the server first,
// so a new build shows at the next load; the copy answers when the network does not.
'use strict';

const copyName = 'zendrak-@PROJECT_VERSION@';
const files = [@PAGE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(copyName)
    .then((copy) => copy.addAll(files))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== copyName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  // Only the page's own files: a hall of fame that serves the page at /play/ answers its
  // /api/ itself, never from a copy (a kept session token would be one already used).
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) {
    return;
  }
  event.respondWith(fetch(request)
    .then((response) => {
      if (response.ok) {
        const kept = response.clone();
        event.waitUntil(caches.open(copyName).then((copy) => copy.put(request, kept)));
      }
      return response;
    })
    .catch(() => caches.match(request, { ignoreSearch: true })
      .then((kept) => kept ?? Response.error())));
});
