// The page's service worker: keeps the page's own files, exactly as one build made them, so the
// page loads with the network gone. The build writes in each file's SHA-256 and names the cache by
// them, so a new build brings a new cache and the old one goes once the new worker takes over.
'use strict';

const kCachePrefix = 'zan-page-';
const kCache = `${kCachePrefix}@ZAN_PAGE_BUILD@`;
const kFiles = {
@ZAN_PAGE_FILES@
};

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Every file straight from the server (not the HTTP cache, which may hold another build's), and
// only if it is the very file this build made: a half-copied deployment fails the install, and the
// worker already in charge keeps serving the build it has.
async function fetchBuild() {
  const cache = await caches.open(kCache);
  await Promise.all(Object.entries(kFiles).map(async ([name, sha256]) => {
    const response = await fetch(name, { cache: 'reload' });
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (digest !== sha256) throw new Error(`${name} is not the file of build @ZAN_PAGE_BUILD@`);
    await cache.put(name, response);
  }));
}

self.addEventListener('install', (event) => {
  event.waitUntil(fetchBuild().then(() => self.skipWaiting()).catch(async (error) => {
    await caches.delete(kCache);
    throw error;
  }));
});

// Only the caches of this page's other builds are deleted; anything else on the origin stays.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(kCachePrefix) && name !== kCache)
      .map((name) => caches.delete(name)));
    await self.clients.claim();
  })());
});

// The page's own files come from the cache; every other request goes to the network untouched.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!Object.hasOwn(kFiles, name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    return (await cache.match(name)) || fetch(request);
  })());
});
