// Sends links that would open a new window to the system's browser, mail or phone handler.
(function () {
  'use strict';
  if (window !== window.top || !window.__VEKO__) return;
  const api = window.__VEKO__;
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const start = e.target instanceof Element ? e.target : e.target && e.target.parentElement;
    const link = start && start.closest('a[href]');
    if (!link) return;
    if (link.getAttribute('target') !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try {
      url = new URL(link.getAttribute('href'), document.baseURI);
    } catch (_) {
      return;
    }
    if (schemes.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    api.invoke('plugin:opener|open_url', { url: url.href }).catch(function (err) {
      console.error('[veko-shell] open_url failed:', err);
    });
  });
})();
