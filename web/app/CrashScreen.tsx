// The full-page screen shown when the interface fails. It is styled only by
// its own inline styles and uses neither the store nor the style sheet, so it
// still works when those are what broke.
import { useState, type CSSProperties } from 'react';

import { buildProblemReport, copyText, sendReportViaWhatsApp } from '../support/problemReport';

const FONT = "'Tajawal', system-ui, sans-serif";

const page: CSSProperties = {
  minHeight: '100vh',
  direction: 'rtl',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  background: 'hsl(222,20%,8%)',
  color: 'hsl(210,20%,92%)',
  fontFamily: FONT,
  padding: 24,
  boxSizing: 'border-box',
};
const block: CSSProperties = { maxWidth: 440, width: '100%', textAlign: 'center' };
const heading: CSSProperties = { fontSize: 20, margin: '12px 0 8px' };
const paragraph: CSSProperties = { color: 'hsl(215,15%,60%)', fontSize: 14, lineHeight: 1.8, margin: 0 };
const messageBox: CSSProperties = {
  direction: 'ltr',
  fontFamily: 'monospace',
  fontSize: 12,
  color: '#f88',
  background: 'hsl(222,20%,12%)',
  padding: 10,
  borderRadius: 10,
  margin: '14px 0',
  wordBreak: 'break-word',
  overflowWrap: 'anywhere',
};
const row: CSSProperties = { display: 'flex', flexWrap: 'wrap', gap: 8, justifyContent: 'center' };
const button = (background: string, color?: string): CSSProperties => ({
  padding: '10px 18px',
  borderRadius: 12,
  border: 'none',
  fontSize: 14,
  fontWeight: 600,
  fontFamily: FONT,
  background,
  color,
  cursor: 'pointer',
});

export function CrashScreen({ error }: { error: Error }) {
  const [copied, setCopied] = useState(false);

  const report = () => buildProblemReport({ description: '', crash: error });
  const send = () => {
    report()
      .then(sendReportViaWhatsApp)
      .catch(() => undefined);
  };
  const copy = () => {
    report()
      .then(copyText)
      .then((ok) => ok && setCopied(true))
      .catch(() => undefined);
  };

  return (
    <div style={page} role="alert">
      <div style={block}>
        <div style={{ fontSize: 40 }}>⚠️</div>
        <h1 style={heading}>حدث خطأ غير متوقع</h1>
        <p style={paragraph}>نأسف لذلك. أرسل لنا التقرير عبر واتساب لنصلحه بسرعة، ثم أعد تشغيل التطبيق.</p>
        <div style={messageBox} data-testid="crash-message">
          {error.message}
        </div>
        <div style={row}>
          <button type="button" style={button('#25D366', '#fff')} onClick={send}>
            إرسال عبر واتساب
          </button>
          <button type="button" style={button('hsl(220,15%,18%)', 'inherit')} onClick={copy}>
            {copied ? 'تم النسخ ✓' : 'نسخ التقرير'}
          </button>
          <button type="button" style={button('hsl(25,95%,55%)', '#fff')} onClick={() => window.location.reload()}>
            إعادة التشغيل
          </button>
        </div>
      </div>
    </div>
  );
}
