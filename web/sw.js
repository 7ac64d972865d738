// The service worker: the player's page in one cache at install, so that it
// plays offline after one visit; the studio and its tools, which the player
// never loads, go into the same cache the first time they are fetched, so
// that the studio works offline once it has been opened. The build fills in
// the cache's name, a hash of the site's files, and both lists
// (cmake/site_worker.cmake); a new build is a new worker, which fills its
// own cache, takes over, and deletes the old.
'use strict';

const CACHE = 'zoq-@ZOQ_SITE_VERSION@';
const FILES = ['@ZOQ_SITE_FILES@'];
const LATER = new Set(['@ZOQ_SITE_LATER@']);

// Checked with the server, not taken unseen from the browser's cache: the
// files the page has just loaded cost a "not modified" each.
self.addEventListener('install', (e) => {
  e.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (e) => {
  e.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((n) => n.startsWith('zoq-') && n !== CACHE).map((n) => caches.delete(n))),
      )
      .then(() => self.clients.claim()),
  );
});

// From the cache when it has it, else from the network, kept when it is one
// of the files for later. A page's address with a query (?q=...) is the
// page; a folder's is its index.html.
self.addEventListener('fetch', (e) => {
  const req = e.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== location.origin) return;
  const page = req.mode === 'navigate';
  const bare = new URL(url.pathname.endsWith('/') ? 'index.html' : url.pathname, url).href;
  const key = page ? bare : req;
  const scope = self.registration.scope;
  const later = bare.startsWith(scope) && LATER.has(decodeURIComponent(bare.slice(scope.length)));
  e.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(key, { ignoreSearch: page, ignoreVary: true }).then(
        (hit) =>
          hit ||
          fetch(req).then((res) => {
            if (later && res.ok) e.waitUntil(cache.put(key, res.clone()));
            return res;
          }),
      ),
    ),
  );
});
