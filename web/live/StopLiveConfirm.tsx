// The confirmation asked before a live output is stopped from the keyboard.
import { MonitorOff } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { ASK_STOP_LIVE_EVENT, stopLiveForPreset, type AskStopLiveEventDetail } from './stopLive';

export const STOP_CONFIRM_TIMEOUT_MS = 8000;

export interface StopLiveConfirmDialogProps {
  open: boolean;
  onConfirm(): void;
  onCancel(): void;
}

export function StopLiveConfirmDialog({ open, onConfirm, onCancel }: StopLiveConfirmDialogProps) {
  const cancelRef = useRef<HTMLButtonElement>(null);
  const handlers = useRef({ onConfirm, onCancel });
  handlers.current = { onConfirm, onCancel };

  useEffect(() => {
    if (!open) return;
    // Capture phase, first of all: no other shortcut works while the dialog is open.
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.repeat) return;
      if (event.key === 'Enter') handlers.current.onConfirm();
      else if (event.key === 'Escape') handlers.current.onCancel();
    };
    window.addEventListener('keydown', onKey, true);
    cancelRef.current?.focus();
    return () => window.removeEventListener('keydown', onKey, true);
  }, [open]);

  if (!open) return null;
  return (
    <div
      role="presentation"
      data-testid="stop-live-confirm"
      onClick={(event) => {
        if (event.target === event.currentTarget) onCancel();
      }}
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 300,
        background: 'rgba(0,0,0,0.55)',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="stop-live-title"
        dir="rtl"
        className="ui-card"
        style={{
          width: 360,
          maxWidth: '92vw',
          padding: 20,
          borderRadius: 14,
          background: 'var(--color-surface, #1e1e22)',
          color: 'var(--color-text, #fff)',
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          gap: 12,
          textAlign: 'center',
        }}
      >
        <div
          style={{
            width: 48,
            height: 48,
            borderRadius: '50%',
            background: '#dc2626',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            color: '#fff',
          }}
        >
          <MonitorOff size={24} />
        </div>
        <h2 id="stop-live-title" style={{ margin: 0, fontSize: 18 }}>
          إيقاف البث؟
        </h2>
        <p style={{ margin: 0, opacity: 0.8 }}>ستتوقف شاشة العرض أمام الحاضرين.</p>
        <div style={{ display: 'flex', gap: 8, width: '100%' }}>
          <button
            type="button"
            data-testid="stop-live-confirm-stop"
            onClick={onConfirm}
            style={{ flex: 1, background: '#dc2626', color: '#fff', border: 0, borderRadius: 8, padding: '8px 12px' }}
          >
            إيقاف البث (Enter)
          </button>
          <button
            type="button"
            ref={cancelRef}
            data-testid="stop-live-confirm-cancel"
            onClick={onCancel}
            style={{ flex: 1, borderRadius: 8, padding: '8px 12px' }}
          >
            متابعة البث (Esc)
          </button>
        </div>
      </div>
    </div>
  );
}

export interface StopLiveConfirmHostProps {
  onStop?: (presetId?: string) => void;
}

/** Listens to "ask-stop-live" and asks; the operator window mounts it once. */
export function StopLiveConfirmHost({ onStop = stopLiveForPreset }: StopLiveConfirmHostProps) {
  const [pending, setPending] = useState<{ presetId?: string; at: number } | null>(null);

  useEffect(() => {
    const onAsk = (event: Event) => {
      const detail = (event as CustomEvent<AskStopLiveEventDetail | undefined>).detail;
      const presetId = typeof detail?.presetId === 'string' ? detail.presetId : undefined;
      setPending({ presetId, at: Date.now() });
    };
    window.addEventListener(ASK_STOP_LIVE_EVENT, onAsk);
    return () => window.removeEventListener(ASK_STOP_LIVE_EVENT, onAsk);
  }, []);

  // Each new request restarts the time the dialog waits before it cancels itself.
  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(() => setPending(null), STOP_CONFIRM_TIMEOUT_MS);
    return () => clearTimeout(timer);
  }, [pending]);

  return (
    <StopLiveConfirmDialog
      open={pending !== null}
      onConfirm={() => {
        const presetId = pending?.presetId;
        setPending(null);
        onStop(presetId);
      }}
      onCancel={() => setPending(null)}
    />
  );
}
