#include "BrowserFeature/WebEngine/FormSubmissionScript.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

namespace qiv::FormSubmissionScript {

namespace {

constexpr const char* formRecorderSource = R"js(
(() => {
  'use strict';
  const KEY = '__QIVFormSubmissionV1';
  if (window[KEY]) return;
  const state = { last: null, held: null, pressed: null };
  Object.defineProperty(window, KEY, { value: state });
  // The button that sent the form; the entries come only with 'formdata',
  // fired in the same task once the page's own handlers let the form go.
  addEventListener('submit', (event) => {
    state.pressed = { form: event.target, button: event.submitter || null };
    setTimeout(() => { state.pressed = null; }, 0);
  }, true);
  addEventListener('formdata', (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement)) return;
    const button = state.pressed && state.pressed.form === form ? state.pressed.button : null;
    const pick = (own, attribute, property) =>
      button && button.hasAttribute(attribute) ? button[property] : own;
    let target = pick(form.target, 'formtarget', 'formTarget');
    if (!target) {
      const base = document.querySelector('base[target]');
      target = base ? base.target : '';
    }
    state.last = {
      action: pick(form.action, 'formaction', 'formAction'),
      method: pick(form.method, 'formmethod', 'formMethod'),
      enctype: pick(form.enctype, 'formenctype', 'formEnctype'),
      target: target,
      charset: form.acceptCharset,
      entries: withButton(form, button, Array.from(event.formData.entries())),
      // The point clicked on an image button is not known here.
      sendable: !(button instanceof HTMLInputElement && button.type === 'image'),
    };
  }, true);
  // The engine leaves the pressed button out of the entries it shows; it goes
  // where the form sends it, in tree order among the named controls.
  function withButton(form, button, entries) {
    if (!button || !button.name || button.disabled) return entries;
    if (entries.some(([name, value]) => name === button.name && value === button.value)) return entries;
    let index = 0;
    for (const control of form.elements) {
      if (control === button) break;
      if (!control.name) continue;
      while (index < entries.length && entries[index][0] === control.name) index++;
    }
    entries.splice(index, 0, [button.name, button.value]);
    return entries;
  }
})();
)js";

// Compares origin and path: a GET form's entries replace the query.
constexpr const char* formSameAddressSource = R"js(
  const sameAddress = (a, b) => {
    try {
      const x = new URL(a), y = new URL(b);
      return x.origin === y.origin && x.pathname === y.pathname;
    } catch (e) { return false; }
  };
)js";

constexpr const char* formHoldSource = R"js(
  if (!state) return false;
  state.held = state.last && sameAddress(state.last.action, target) ? state.last : null;
  state.last = null;
  return state.held !== null;
)js";

constexpr const char* formSendSource = R"js(
  const held = state ? state.held : null;
  if (state) state.held = null;
  if (!held || !held.sendable || !sameAddress(held.action, target) || held.method === 'dialog') return false;
  const form = document.createElement('form');
  form.method = held.method;
  form.action = held.action;
  form.enctype = held.enctype;
  if (held.target) form.target = held.target;
  if (held.charset) form.acceptCharset = held.charset;
  form.style.display = 'none';
  for (const [name, value] of held.entries) {
    const input = document.createElement('input');
    input.name = name;
    if (typeof value === 'string') {
      input.type = 'hidden';
      input.value = value;
    } else {
      input.type = 'file';
      const files = new DataTransfer();
      files.items.add(value);
      input.files = files.files;
    }
    form.appendChild(input);
  }
  (document.body || document.documentElement).appendChild(form);
  HTMLFormElement.prototype.submit.call(form);
  setTimeout(() => form.remove(), 0);
  return true;
)js";

QString formScriptFor(const char* body, const QUrl& target) {
    const QString address = QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantList{target.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact));
    return QStringLiteral("((target) => { 'use strict'; const state = window.__QIVFormSubmissionV1; %1 %2 })(%3[0])")
        .arg(QString::fromUtf8(formSameAddressSource), QString::fromUtf8(body), address);
}

}  // namespace

QString recorder() {
    return QString::fromUtf8(formRecorderSource);
}

QString hold(const QUrl& target) {
    return formScriptFor(formHoldSource, target);
}

QString send(const QUrl& target) {
    return formScriptFor(formSendSource, target);
}

}  // namespace qiv::FormSubmissionScript
