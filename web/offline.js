// Offline play: the service worker (sw.js) keeps the player's page once it
// has been visited, and the studio once it has been opened. Browsers run
// service workers in a secure context only (https, or this machine's own
// address): elsewhere, as on a local network's address, the page simply
// goes on without.

if ('serviceWorker' in navigator && window.isSecureContext) {
  // After the page's own loads, which it does not compete with.
  addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('offline: ' + e.message));
  });
}
