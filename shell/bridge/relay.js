// The bridge's only way to the shell. Runs in the shell's own script world, injected only into
// top documents at the application's address: page scripts of any frame cannot reach the
// message handler, and the origin sent along is read here, where no page can redefine it.
//
// Page world -> here: window event "veko:call", detail JSON {id, body}; body is JSON {cmd, args}.
// Here -> page world: "veko:reply" {id, reply} or {id, error}; "veko:deliver" {id, payload}.
(function () {
  'use strict';
  if (window !== window.top) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.veko;
  if (!handler) return;
  const send = handler.postMessage.bind(handler);
  const listen = window.addEventListener.bind(window);
  const dispatch = window.dispatchEvent.bind(window);

  function emit(name, detail) {
    dispatch(new CustomEvent(name, { detail: JSON.stringify(detail) }));
  }

  listen('veko:call', function (e) {
    let call, body;
    try {
      call = JSON.parse(e.detail);
      body = JSON.parse(call.body);
    } catch (_) {
      return;
    }
    if (!call || typeof call.id !== 'number') return;
    const message = JSON.stringify({ origin: location.origin, top: window === window.top, call: body });
    send(message).then(
      function (reply) {
        emit('veko:reply', { id: call.id, reply: String(reply) });
      },
      function (err) {
        emit('veko:reply', { id: call.id, error: err && typeof err === 'object' && 'message' in err ? String(err.message) : String(err) });
      },
    );
  });

  // The shell calls this (in this world only) to hand a payload to a page callback.
  Object.defineProperty(window, '__vekoDeliver', {
    value: function (id, payload) {
      emit('veko:deliver', { id: id, payload: payload });
    },
  });
})();
