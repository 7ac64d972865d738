// The service worker: the whole site in one cache, so that the page plays
// offline after one visit. The build fills in the cache's name, a hash of
// the site's files, and their list (cmake/site_worker.cmake); a new build is
// a new worker, which fills its own cache, takes over, and deletes the old.
'use strict';

const CACHE = 'zoq-@ZOQ_SITE_VERSION@';
const FILES = ['@ZOQ_SITE_FILES@'];

// Checked with the server, not taken unseen from the browser's cache: the
// files the page has just loaded cost a "not modified" each.
self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('zoq-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// From the cache when it has it, else from the network. A page's address
// with a query (?q=...) is the page; a folder's is its index.html.
self.addEventListener('fetch', (e) => {
  const req = e.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== location.origin) return;
  const page = req.mode === 'navigate';
  const key = page && url.pathname.endsWith('/') ? new URL('index.html', url).href : req;
  e.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key, { ignoreSearch: page, ignoreVary: true }))
    .then((hit) => hit || fetch(req)));
});
