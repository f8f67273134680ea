// The one display of short notices, at the bottom centre of the window. It
// also announces on its own when the program goes offline or comes back.
import { CircleAlert, Info, Wifi, WifiOff } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { mergeClassNames } from '../platform/classNames';
import { isOnline, onOnlineChange } from '../platform/connectivity';
import { onSnack, type SnackEventDetail, type SnackKind } from '../platform/notices';

export const TOAST_DURATION_MS = 4000;

const ICONS: Record<SnackKind, typeof Info> = { info: Info, offline: WifiOff, online: Wifi, error: CircleAlert };

const KIND_CLASSES: Record<SnackKind, string> = {
  info: 'bg-card text-card-foreground border-border',
  offline: 'bg-amber-950 text-amber-100 border-amber-700',
  online: 'bg-emerald-950 text-emerald-100 border-emerald-700',
  error: 'bg-red-950 text-red-100 border-red-700',
};

export function ToastHost() {
  const [toast, setToast] = useState<SnackEventDetail | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The state last announced (at first render: the state then). The web view
  // repeats its network events and every notice re-reads the state, so only a
  // change from this one is news.
  const announced = useRef(isOnline());

  useEffect(() => {
    const show = (detail: SnackEventDetail) => {
      if (timer.current) clearTimeout(timer.current);
      setToast(detail);
      timer.current = setTimeout(() => setToast(null), TOAST_DURATION_MS);
    };
    const stopSnacks = onSnack(show);
    const stopOnline = onOnlineChange((online) => {
      if (online === announced.current) return;
      announced.current = online;
      show(
        online
          ? { id: Date.now(), kind: 'online', text: 'عاد الاتصال بالإنترنت' }
          : { id: Date.now(), kind: 'offline', text: 'أنت غير متصل — التطبيق يعمل بالمحتوى المحفوظ على الجهاز' },
      );
    });
    return () => {
      stopSnacks();
      stopOnline();
      if (timer.current) clearTimeout(timer.current);
    };
  }, []);

  if (!toast) return null;
  const Icon = ICONS[toast.kind];
  return (
    <div
      role="status"
      aria-live="polite"
      dir="rtl"
      data-toast={toast.kind}
      onClick={() => setToast(null)}
      className={mergeClassNames(
        'fixed bottom-5 left-1/2 z-[300] flex max-w-[520px] -translate-x-1/2 cursor-pointer items-center gap-2 rounded-lg border px-4 py-2.5 text-[12.5px] shadow-lg',
        KIND_CLASSES[toast.kind],
      )}
    >
      <Icon size={15} className="shrink-0" />
      <span>{toast.text}</span>
    </div>
  );
}
