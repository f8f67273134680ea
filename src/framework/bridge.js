// Injected at document start into the top frame of every window. The two
// placeholders are replaced by the native side: the per-run token (hex), the
// window's label (a JSON string), the media server's base and whether a
// WebDriver test drives the program. Everything else travels as data.
(() => {
  'use strict';
  if (window.__TAVELMO__) return;
  const token = '__TAVELMO_TOKEN__';
  const label = __TAVELMO_LABEL__;
  // True only in test builds started for WebDriver.
  const automation = __TAVELMO_AUTOMATION__;
  const mediaBase = __TAVELMO_MEDIA_BASE__;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tavelmo;
  const listeners = new Map();

  const post = (cmd, args) => {
    if (!handler) return Promise.reject('bridge unavailable');
    let reply;
    try {
      reply = handler.postMessage({ token, cmd, args: args == null ? {} : args });
    } catch (e) {
      return Promise.reject(String((e && e.message) || e));
    }
    return Promise.resolve(reply).then(
      (text) => {
        const answer = JSON.parse(text);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      (e) => {
        // WebKit rejects with an Error; pages get the plain text.
        throw typeof e === 'string' ? e : String((e && e.message) || e);
      },
    );
  };

  const invoke = (cmd, args) => post(cmd, args);

  const listen = (event, callback) => {
    if (typeof event !== 'string' || typeof callback !== 'function') throw new TypeError('listen(event, callback)');
    let set = listeners.get(event);
    if (!set) {
      listeners.set(event, (set = new Set()));
      // The native side needs to know, e.g. to hand a close request to the page.
      post('plugin:event|listen', { event }).catch(() => {});
    }
    const entry = { callback };
    set.add(entry);
    return () => {
      if (!set.delete(entry) || set.size > 0) return;
      listeners.delete(event);
      post('plugin:event|unlisten', { event }).catch(() => {});
    };
  };

  const emit = (event, payload) => post('plugin:event|emit', { event, payload: payload === undefined ? null : payload });
  const emitTo = (target, event, payload) =>
    post('plugin:event|emit_to', { target, event, payload: payload === undefined ? null : payload });

  const deliver = (event, payloadText, source) => {
    const set = listeners.get(event);
    if (!set) return;
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch {
      return;
    }
    for (const entry of Array.from(set)) {
      try {
        entry.callback({ event, payload, source });
      } catch (e) {
        console.error('[bridge] listener for', event, 'failed:', e);
      }
    }
  };

  if (mediaBase) Object.defineProperty(window, '__TAVELMO_MEDIA__', { value: Object.freeze({ base: mediaBase }) });
  Object.defineProperty(window, '__TAVELMO_DELIVER__', { value: deliver, enumerable: false });
  Object.defineProperty(window, '__TAVELMO__', {
    value: Object.freeze({ invoke, listen, emit, emitTo, label, automation }),
    enumerable: false,
  });
})();
