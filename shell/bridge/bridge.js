// Command bridge between the interface and the shell, injected before any page script.
//
//   window.__VEKO__.invoke(cmd, args?)           -> Promise; cmd is "plugin:{component}|{command}",
//                                                  args one JSON object; rejects with the shell's
//                                                  error text (a string)
//   window.__VEKO__.transformCallback(fn, once?) -> numeric id; the shell calls fn(payload) through it
//   window.__VEKO__.unregisterCallback(id)
//   new window.__VEKO__.Channel(onmessage?)      -> ordered stream; pass it as a command argument
//                                                  (serialises to "__CHANNEL__:{id}")
//
// The shell injects this only into top documents at the application's address. Messages go
// through the relay in the shell's own script world (relay.js), which alone can reach the shell.
(function () {
  'use strict';
  if (window !== window.top || Object.prototype.hasOwnProperty.call(window, '__VEKO__')) return;
  const listen = window.addEventListener.bind(window);
  const dispatch = window.dispatchEvent.bind(window);
  const Event = CustomEvent;
  const pending = new Map();
  let nextCall = 1;

  // Resolves with the shell's reply text; rejects when the relay could not deliver it.
  function post(body) {
    return new Promise(function (resolve, reject) {
      const id = nextCall++;
      pending.set(id, { resolve: resolve, reject: reject });
      dispatch(new Event('veko:call', { detail: JSON.stringify({ id: id, body: body }) }));
    });
  }

  listen('veko:reply', function (e) {
    let r;
    try {
      r = JSON.parse(e.detail);
    } catch (_) {
      return;
    }
    const call = r && pending.get(r.id);
    if (!call) return;
    pending.delete(r.id);
    if (typeof r.reply === 'string') call.resolve(r.reply);
    else call.reject(typeof r.error === 'string' ? r.error : 'unknown error');
  });

  const callbacks = new Map();
  let nextId = 1;

  function transformCallback(fn, once) {
    const id = nextId++;
    callbacks.set(id, { fn: typeof fn === 'function' ? fn : function () {}, once: !!once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Called by the shell.
  function deliver(id, payload) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    try {
      entry.fn(payload);
    } catch (e) {
      console.error('[veko-shell] callback failed:', e);
    }
  }

  class Channel {
    #onmessage = function () {};
    #next = 0;
    #held = new Map();
    #endAt = -1;

    constructor(onmessage) {
      if (typeof onmessage === 'function') this.#onmessage = onmessage;
      this.id = transformCallback((data) => this.#receive(data));
    }

    get onmessage() {
      return this.#onmessage;
    }

    set onmessage(fn) {
      this.#onmessage = fn;
    }

    // Messages may arrive out of order: hold early ones until their turn.
    #receive(data) {
      if (!data || typeof data.index !== 'number') return;
      if (data.end) this.#endAt = data.index;
      else this.#held.set(data.index, data.message);
      while (this.#held.has(this.#next)) {
        const message = this.#held.get(this.#next);
        this.#held.delete(this.#next);
        this.#next += 1;
        try {
          this.#onmessage(message);
        } catch (e) {
          console.error('[veko-shell] channel handler failed:', e);
        }
      }
      if (this.#endAt === this.#next) unregisterCallback(this.id);
    }

    toJSON() {
      return '__CHANNEL__:' + this.id;
    }
  }

  function text(e) {
    return e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e);
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      let body;
      try {
        body = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        reject(text(e));
        return;
      }
      post(body).then(function (reply) {
        let r;
        try {
          r = JSON.parse(reply);
        } catch (_) {
          reject('malformed reply from the shell');
          return;
        }
        if (r && r.ok) resolve(r.value);
        else reject(r && typeof r.error === 'string' ? r.error : 'unknown error');
      }, function (e) {
        reject(text(e));
      });
    });
  }

  listen('veko:deliver', function (e) {
    let d;
    try {
      d = JSON.parse(e.detail);
    } catch (_) {
      return;
    }
    if (d && typeof d.id === 'number') deliver(d.id, d.payload);
  });

  const api = Object.freeze({
    invoke: invoke,
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
    Channel: Channel,
    __deliver: deliver,
  });
  Object.defineProperty(window, '__VEKO__', { value: api, writable: false, configurable: false, enumerable: false });
})();
