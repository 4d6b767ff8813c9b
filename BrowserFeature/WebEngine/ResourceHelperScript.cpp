#include "BrowserFeature/WebEngine/ResourceHelperScript.h"


#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace qiv::ResourceHelperScript {

namespace {

// A function expression that ends with the opening of its call: the
// configuration and ");" follow.
constexpr const char* helperSource = R"js(
(function (config) {
  'use strict';
  const KEY = '__QIVResourceHelperV1';
  const LIMIT = 64, QUERY_LIMIT = 512, URL_LIMIT = 8192, TITLE_LIMIT = 100;
  const VIDEO = ['mp4', 'webm', 'mov', 'm4v', 'ogv'];
  const AUDIO = ['mp3', 'm4a', 'wav', 'ogg', 'flac'];
  const FILES = ['pdf', 'zip', '7z', 'tar', 'gz', 'txt', 'csv', 'doc', 'docx', 'xls', 'xlsx', 'ppt', 'pptx', 'epub'];
  const LABELS = { image: '高清图片', video: '视频', audio: '音频', file: '文件' };

  function extension(pathname) {
    const last = pathname.split('/').pop();
    const dot = last.lastIndexOf('.');
    return dot > 0 ? last.slice(dot + 1).toLowerCase() : '';
  }
  function safeURL(value, base) {
    if (typeof value !== 'string' || value.length === 0 || value.length > URL_LIMIT) return null;
    let url;
    try { url = new URL(value, base); } catch (e) { return null; }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    if (url.username || url.password) return null;
    const ext = extension(url.pathname);
    if (ext === 'm3u8' || ext === 'mpd') return null;
    url.hash = '';
    return url.href;
  }
  function clean(text, limit) {
    return String(text || '').replace(/[\u0000-\u001f\u007f\u202a-\u202e\u2066-\u2069]/g, '').slice(0, limit).trim();
  }

  if (window.top !== window || !document.body) return;
  const own = safeURL(document.URL, document.URL);
  if (!own || own !== config.documentURL) return;
  if (window[KEY]) { try { window[KEY].dispose(); } catch (e) {} }

  const CSS = `
:host{all:initial;font:14px/1.5 system-ui,"Noto Sans CJK SC","Noto Sans",sans-serif;color-scheme:light;
 --bg:#fff;--ink:#0c192b;--muted:#526789;--line:#e5ecf6;--tint:#f2f6fe;color:var(--ink)}
:host([data-dark]){color-scheme:dark;--bg:#1f2433;--ink:#edf2ff;--muted:#b4c2df;--line:#394258;--tint:#2b3347}
button{font:inherit;color:var(--ink);border:1px solid var(--line);border-radius:12px;min-height:44px;
 padding:8px 14px;background:var(--bg);cursor:pointer}
button:hover{background:var(--tint)}
button:focus-visible{outline:3px solid #276bff;outline-offset:2px}
button.primary{background:#276bff;border-color:#276bff;color:#fff}
button.primary:hover{background:#215ddc}
.hint{position:fixed;right:max(12px,env(safe-area-inset-right));bottom:max(12px,env(safe-area-inset-bottom));
 z-index:2147483646;display:flex;gap:4px;padding:4px;background:var(--bg);border:1px solid var(--line);
 border-radius:16px;box-shadow:0 4px 24px rgba(0,0,0,.13)}
.hint[hidden]{display:none}
dialog{background:var(--bg);color:var(--ink);border:1px solid var(--line);border-radius:20px;padding:20px;
 width:min(620px,calc(100vw - 24px));max-height:calc(100vh - 32px);overflow:auto;box-sizing:border-box}
dialog::backdrop{background:rgba(0,0,0,.4)}
header{position:sticky;top:-20px;margin-top:-20px;padding:20px 0 8px;background:var(--bg);display:flex;
 justify-content:space-between;align-items:center;gap:8px}
h2{margin:0;font-size:20px;font-weight:600}
.note{margin:8px 0;font-size:12px;color:var(--muted)}
.row{padding:14px 0;border-top:1px solid var(--line)}
.name{font-weight:600;overflow-wrap:anywhere}
.actions{display:flex;flex-wrap:wrap;gap:8px;margin-top:10px}
.viewer{margin-top:10px;background:var(--tint);border-radius:12px;max-height:62vh;overflow:auto;text-align:center}
.viewer img{display:block;margin:0 auto;max-width:100%}
.viewer video{display:block;width:100%;max-height:60vh;background:#000}
.viewer audio{display:block;width:100%}
@media (prefers-reduced-motion:no-preference){dialog[open]{animation:qiv-in .16s ease-out}}
@keyframes qiv-in{from{opacity:0;transform:scale(.97)}to{opacity:1;transform:none}}`;

  const host = document.createElement('div');
  host.setAttribute('data-qiv-resource-ui', '');
  const root = host.attachShadow({ mode: 'closed' });
  if ('adoptedStyleSheets' in root && typeof CSSStyleSheet === 'function' && 'replaceSync' in CSSStyleSheet.prototype) {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(CSS);
    root.adoptedStyleSheets = [sheet];
  } else {
    const style = document.createElement('style');
    style.textContent = CSS;
    root.appendChild(style);
  }

  function element(name, className, text) {
    const made = document.createElement(name);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }
  // Only the user's own clicks count: a page's scripts cannot press these.
  function button(text, primary, action) {
    const made = element('button', primary ? 'primary' : '', text);
    made.type = 'button';
    made.addEventListener('click', (event) => { if (event.isTrusted) action(); });
    return made;
  }
  function note(text) { return element('p', 'note', text); }

  let dismissed = false, disposed = false, timer = 0, remembered = null;
  const hint = element('div', 'hint');
  hint.hidden = true;
  const launch = button('网页资源', false, () => showList());
  const dismiss = button('×', false, () => { dismissed = true; hint.hidden = true; });
  dismiss.setAttribute('aria-label', '关闭资源提示');
  hint.append(launch, dismiss);
  const dialog = element('dialog');
  dialog.setAttribute('aria-label', '网页资源');
  root.append(hint, dialog);

  // The application's end of the request, only in this script world.
  let channel = null;
  const waiting = [];
  try {
    new QWebChannel(qt.webChannelTransport, (made) => {
      channel = made.objects.qivResource;
      waiting.splice(0).forEach((text) => channel.request(text));
    });
  } catch (e) {}
  function send(text) {
    if (disposed) return;
    if (channel) channel.request(text); else waiting.push(text);
  }

  function collect() {
    const entries = new Map();
    const base = document.URL;
    function add(value, kind, title, width, height) {
      if (entries.size >= LIMIT) return;
      const url = safeURL(value, base);
      if (!url || entries.has(url)) return;
      let name = clean(title, TITLE_LIMIT);
      if (!name) {
        const segment = new URL(url).pathname.split('/').pop();
        let decoded = segment;
        try { decoded = decodeURIComponent(segment); } catch (e) {}
        name = clean(decoded, TITLE_LIMIT);
      }
      entries.set(url, { url, kind, title: name || '网页资源', width: width || 0, height: height || 0 });
    }
    // Only what can be fetched: a source the engine itself failed to load
    // (missing, refused, not media) has nothing to save.
    const media = document.querySelectorAll('video, audio');
    for (let i = 0; i < media.length && i < QUERY_LIMIT; i++) {
      const item = media[i];
      if (item.mediaKeys || item.dataset.qivEncrypted === 'true' || !item.currentSrc) continue;
      if (item.error || item.networkState === HTMLMediaElement.NETWORK_NO_SOURCE) continue;
      add(item.currentSrc, item.localName === 'video' ? 'video' : 'audio',
          item.title || item.getAttribute('aria-label'));
    }
    const images = document.querySelectorAll('img');
    for (let i = 0; i < images.length && i < QUERY_LIMIT; i++) {
      const image = images[i];
      if (!image.complete || Math.max(image.naturalWidth, image.naturalHeight) < 1280) continue;
      add(image.currentSrc, 'image', image.alt || image.title, image.naturalWidth, image.naturalHeight);
    }
    // A link back to this document ("#top", "") is the page itself, which is
    // never saved as a resource.
    const here = safeURL(base, base);
    const links = document.querySelectorAll('a[href]');
    for (let i = 0; i < links.length && i < QUERY_LIMIT; i++) {
      const link = links[i];
      const url = safeURL(link.href, base);
      if (!url || url === here) continue;
      const ext = extension(new URL(url).pathname);
      const kind = VIDEO.includes(ext) ? 'video' : AUDIO.includes(ext) ? 'audio' : 'file';
      if (kind === 'file' && !FILES.includes(ext) && !link.hasAttribute('download')) continue;
      add(url, kind, link.getAttribute('download') || link.textContent);
    }
    return [...entries.values()];
  }

  function scan() {
    timer = 0;
    if (disposed) return;
    const entries = collect();
    launch.textContent = `发现 ${entries.length} 个网页资源`;
    hint.hidden = dismissed || entries.length === 0;
  }
  function schedule(event) {
    if (timer || disposed) return;
    if (event && event.target instanceof Node && (event.target === host || host.contains(event.target))) return;
    timer = setTimeout(scan, 300);
  }

  function stopPreviews() {
    dialog.querySelectorAll('video, audio').forEach((item) => {
      item.pause();
      item.removeAttribute('src');
      item.load();
    });
  }
  function open() {
    if (dialog.open) return;
    remembered = document.activeElement;
    dialog.showModal();
  }
  function closeDialog() { if (dialog.open) dialog.close(); }
  dialog.addEventListener('close', () => {
    stopPreviews();
    if (remembered && remembered.isConnected && typeof remembered.focus === 'function') remembered.focus();
    remembered = null;
  });
  dialog.addEventListener('click', (event) => {
    if (!event.isTrusted || event.target !== dialog) return;
    const box = dialog.getBoundingClientRect();
    const inside = event.clientX >= box.left && event.clientX <= box.right &&
                   event.clientY >= box.top && event.clientY <= box.bottom;
    if (!inside) closeDialog();
  });
  function header(title, label, action) {
    const made = element('header');
    made.append(element('h2', '', title), button(label, false, action));
    return made;
  }
  function describe(entry) {
    let text = LABELS[entry.kind];
    if (entry.width) text += ` · ${entry.width} × ${entry.height}`;
    return `${text} · ${new URL(entry.url).host}`;
  }

  function showList(extra) {
    const entries = collect();
    stopPreviews();
    dialog.replaceChildren(header('网页资源', '关闭', closeDialog),
                           note('仅列出当前网页公开声明的资源。下载不转交登录凭据；请确认拥有保存权限。登录、付费或加密限制不会被绕过。'));
    if (extra) dialog.append(note(extra));
    if (entries.length === 0) dialog.append(note('当前页面未发现可识别资源。'));
    for (const entry of entries) {
      const row = element('div', 'row');
      const actions = element('div', 'actions');
      if (entry.kind !== 'file')
        actions.append(button(entry.kind === 'image' ? '查看图片' : '浏览器内播放', false, () => preview(entry)));
      actions.append(button('下载', true, () => download(entry)));
      row.append(element('div', 'name', entry.title), element('div', 'note', describe(entry)), actions);
      dialog.append(row);
    }
    open();
  }

  function preview(entry) {
    stopPreviews();
    const image = entry.kind === 'image';
    const viewer = element('div', 'viewer');
    const status = note('');
    status.hidden = true;
    const failed = () => {
      status.textContent = '资源无法加载。可能需要网站授权、已过期或格式不支持，请返回原网页查看。';
      status.hidden = false;
    };
    dialog.replaceChildren(header(image ? '查看图片' : '播放资源', '返回列表', () => showList()), note(entry.title));
    if (image) {
      const picture = element('img');
      picture.alt = entry.title;
      picture.addEventListener('error', failed);
      picture.src = entry.url;
      let scale = 100;
      const apply = () => {
        picture.style.width = `${scale}%`;
        picture.style.maxWidth = scale > 100 ? 'none' : '100%';
      };
      apply();
      const zoom = element('div', 'actions');
      zoom.append(button('缩小', false, () => { scale = Math.max(100, scale - 50); apply(); }),
                  button('放大', false, () => { scale = Math.min(400, scale + 50); apply(); }));
      viewer.append(picture);
      dialog.append(zoom);
    } else {
      const player = element(entry.kind === 'video' ? 'video' : 'audio');
      player.controls = true;
      player.preload = 'metadata';
      player.playsInline = true;
      player.addEventListener('error', failed);
      player.src = entry.url;
      viewer.append(player);
    }
    const actions = element('div', 'actions');
    actions.append(button('下载', true, () => download(entry)), button('关闭', false, closeDialog));
    dialog.append(viewer, status, actions);
    open();
  }

  function download(entry) {
    if (!collect().some((e) => e.url === entry.url && e.kind === entry.kind)) {
      showList('该资源已改变或不可识别，请重新选择。');
      return;
    }
    const query = new URLSearchParams([['nonce', config.nonce], ['url', entry.url], ['kind', entry.kind]]);
    send(`qiv-resource://download?${query.toString()}`);
  }

  const observer = new MutationObserver(() => schedule());
  const onEncrypted = (event) => {
    const target = event.target;
    if (target instanceof HTMLMediaElement) {
      target.dataset.qivEncrypted = 'true';
      schedule();
    }
  };
  const onPageHide = (event) => {
    if (event.persisted) {
      stopPreviews();
      closeDialog();
    } else {
      dispose();
    }
  };
  const onPageShow = (event) => { if (event.persisted) schedule(); };

  function dispose() {
    if (disposed) return;
    disposed = true;
    observer.disconnect();
    if (timer) clearTimeout(timer);
    timer = 0;
    document.removeEventListener('load', schedule, true);
    document.removeEventListener('loadedmetadata', schedule, true);
    document.removeEventListener('error', schedule, true);
    document.removeEventListener('encrypted', onEncrypted, true);
    window.removeEventListener('pagehide', onPageHide);
    window.removeEventListener('pageshow', onPageShow);
    stopPreviews();
    closeDialog();
    host.remove();
    if (window[KEY] === api) delete window[KEY];
  }

  document.body.appendChild(host);
  observer.observe(document.body, { childList: true, subtree: true, attributes: true,
                                    attributeFilter: ['src', 'srcset', 'href', 'download'] });
  document.addEventListener('load', schedule, true);
  document.addEventListener('loadedmetadata', schedule, true);
  // A medium that fails after a scan offered it must be dropped: its error
  // (on the element, or on one of its <source>s) is the only sign of that.
  document.addEventListener('error', schedule, true);
  document.addEventListener('encrypted', onEncrypted, true);
  window.addEventListener('pagehide', onPageHide);
  window.addEventListener('pageshow', onPageShow);

  const api = {
    setDark(dark) { if (dark) host.setAttribute('data-dark', ''); else host.removeAttribute('data-dark'); },
    dispose,
    // What the list would show now; for the application's own checks.
    entries() { return collect(); },
  };
  window[KEY] = api;
  api.setDark(!!config.dark);
  scan();
})(
)js";

// The channel's client, from the web channel library's resources, read once.
const QString& channelClient() {
    static const QString source = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return source;
}

}  // namespace

QString documentAddress(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

QString make(const QUrl& documentURL, const QString& nonce, bool dark) {
    const QJsonObject configuration{
        {QStringLiteral("documentURL"), documentAddress(documentURL)},
        {QStringLiteral("nonce"), nonce},
        {QStringLiteral("dark"), dark},
    };
    const QByteArray json = QJsonDocument(configuration).toJson(QJsonDocument::Compact);
    return channelClient() + QStringLiteral("\n") + QString::fromUtf8(helperSource) + QString::fromUtf8(json) +
           QStringLiteral(");");
}

QString disposeScript() { return QStringLiteral("window.__QIVResourceHelperV1 && window.__QIVResourceHelperV1.dispose()"); }

}  // namespace qiv::ResourceHelperScript
