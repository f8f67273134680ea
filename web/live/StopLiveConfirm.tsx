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
      className="app-scrim fixed inset-0 z-[300] flex items-center justify-center"
    >
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="stop-live-title"
        dir="rtl"
        className="flex w-[360px] max-w-[92vw] flex-col items-center gap-3 rounded-[14px] border border-border bg-card p-5 text-center text-card-foreground shadow-2xl"
      >
        <div className="flex h-12 w-12 items-center justify-center rounded-full bg-red-600 text-white">
          <MonitorOff size={24} />
        </div>
        <h2 id="stop-live-title" className="m-0 text-[18px] font-bold">
          إيقاف البث؟
        </h2>
        <p className="m-0 text-[13px] text-muted-foreground">ستتوقف شاشة العرض أمام الحاضرين.</p>
        <div className="flex w-full gap-2">
          <button
            type="button"
            data-testid="stop-live-confirm-stop"
            onClick={onConfirm}
            className="flex-1 rounded-lg bg-red-600 px-3 py-2 text-[13px] font-semibold text-white hover:bg-red-700"
          >
            إيقاف البث (Enter)
          </button>
          <button
            type="button"
            ref={cancelRef}
            data-testid="stop-live-confirm-cancel"
            onClick={onCancel}
            className="flex-1 rounded-lg bg-muted px-3 py-2 text-[13px] text-foreground outline-none hover:bg-muted/70 focus:ring-2 focus:ring-ring"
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
