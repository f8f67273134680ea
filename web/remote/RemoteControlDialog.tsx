// The phone-remote dialog: opens the server to the local network and shows the
// QR code, the address and the PIN that lead a phone to the phone page.
import * as Dialog from '@radix-ui/react-dialog';
import { KeyRound, RefreshCw, Smartphone, Wifi, WifiOff, X } from 'lucide-react';
import QRCode from 'qrcode';
import { useEffect, useRef, useState } from 'react';

import { NETWORK_ERROR, openRemoteServer, phoneAddress, regeneratePin, REMOTE_PORT, STILL_STARTING } from './remoteServer';
import { useRemoteStore } from './remoteStore';

function makeQr(text: string): Promise<string> {
  return QRCode.toDataURL(text, { width: 240, margin: 2, color: { dark: '#ffffff', light: '#00000000' } });
}

const devices = (n: number) => (n === 1 ? 'جهاز' : 'أجهزة');
const connectedDevices = (n: number) => (n === 1 ? 'جهاز متصل' : 'أجهزة متصلة');

// The server as the dialog knows it: nothing is shown that leads a phone
// anywhere until it listens.
type Server = { state: 'starting' } | { state: 'listening'; address: string; port: number } | { state: 'failed'; message: string };

function RemoteControlBody({ onClose }: { onClose: () => void }) {
  const remoteEnabled = useRemoteStore((s) => s.remoteEnabled);
  const count = useRemoteStore((s) => s.remoteConnectedCount);
  const setRemoteEnabled = useRemoteStore((s) => s.setRemoteEnabled);
  const [server, setServer] = useState<Server>({ state: 'starting' });
  const [qr, setQr] = useState('');
  const [qrError, setQrError] = useState('');
  const [pin, setPin] = useState('');
  const [confirming, setConfirming] = useState(false);
  const open = useRef(true);

  const showQr = async (address: string, port: number, currentPin: string) => {
    try {
      const image = await makeQr(phoneAddress(address, port, currentPin));
      if (open.current) setQr(image);
    } catch {
      if (open.current) setQrError(NETWORK_ERROR);
    }
  };

  useEffect(() => {
    open.current = true;
    void openRemoteServer(() => open.current).then((opening) => {
      switch (opening.state) {
        case 'closed':
          return;
        case 'starting':
          setServer({ state: 'failed', message: STILL_STARTING });
          return;
        case 'failed':
          setServer(opening);
          return;
        case 'listening':
          setServer({ state: 'listening', address: opening.address, port: opening.port });
          setPin(opening.pin);
          void showQr(opening.address, opening.port, opening.pin);
          return;
        default: {
          const unreachable: never = opening;
          return unreachable;
        }
      }
    });
    return () => {
      open.current = false;
    };
  }, []);

  const newPin = async () => {
    const next = await regeneratePin();
    if (next === null || !open.current || server.state !== 'listening') return;
    setPin(next);
    setConfirming(false);
    await showQr(server.address, server.port, next);
  };

  const listening = server.state === 'listening';
  const failure = server.state === 'failed' ? server.message : qrError;
  const shown = listening ? `http://${server.address}:${server.port}` : `http://...:${REMOTE_PORT}`;

  return (
    <div dir="rtl" className="flex flex-col gap-3 text-sm">
      <div className="flex items-center justify-between">
        <Dialog.Title className="flex items-center gap-2 text-base font-bold">
          <Smartphone className="h-5 w-5" />
          التحكم عن بُعد
        </Dialog.Title>
        <button type="button" aria-label="إغلاق" onClick={onClose} className="rounded p-1 hover:bg-muted">
          <X className="h-4 w-4" />
        </button>
      </div>
      <Dialog.Description className="sr-only">التحكم عن بُعد</Dialog.Description>

      <div className="flex items-center justify-between rounded-lg bg-muted/40 px-3 py-2">
        <span className="flex items-center gap-2">
          {remoteEnabled ? <Wifi className="h-4 w-4" /> : <WifiOff className="h-4 w-4" />}
          {remoteEnabled ? 'مفعّل' : 'معطّل'}
          {remoteEnabled && count > 0 && (
            <span data-testid="remote-count" className="rounded-full bg-green-500/20 px-2 text-xs text-green-400">
              {count} {devices(count)}
            </span>
          )}
        </span>
        <button
          type="button"
          role="switch"
          aria-checked={remoteEnabled}
          onClick={() => setRemoteEnabled(!remoteEnabled)}
          className={`relative h-5 w-9 rounded-full transition-colors ${remoteEnabled ? 'bg-primary' : 'bg-muted'}`}
        >
          <span className={`absolute top-0.5 h-4 w-4 rounded-full bg-white transition-all ${remoteEnabled ? 'right-0.5' : 'right-4'}`} />
        </button>
      </div>

      {remoteEnabled ? (
        <>
          <div className="mx-auto flex h-[200px] w-[200px] items-center justify-center rounded-xl bg-black/40">
            {qr ? (
              <img src={qr} alt="QR" className="h-[200px] w-[200px]" />
            ) : failure ? (
              <span role="alert" data-testid="remote-failure" className="px-3 text-center text-xs leading-relaxed text-red-400">
                {failure}
              </span>
            ) : (
              <span className="animate-pulse text-center text-xs text-muted-foreground">جاري التحميل...</span>
            )}
          </div>
          {/* A server that gave up leads nowhere: no PIN and no address. */}
          {server.state !== 'failed' && (
            <>
              {!failure && <p className="text-center text-xs text-muted-foreground">افتح الكاميرا وامسح الرمز للتحكم من هاتفك</p>}
              <div className="flex items-center justify-between rounded-lg bg-muted/40 px-3 py-2">
                <span className="flex items-center gap-2 text-xs">
                  <KeyRound className="h-4 w-4" />
                  رمز التحكم
                </span>
                <span dir="ltr" data-testid="remote-pin" className="font-mono text-2xl tracking-[0.4em]">
                  {pin || '····'}
                </span>
                {listening && (
                  <button type="button" title="رمز جديد" onClick={() => setConfirming(true)} className="rounded p-1 hover:bg-muted">
                    <RefreshCw className="h-4 w-4" />
                  </button>
                )}
              </div>
              {listening && confirming && (
                <div className="rounded-lg border border-amber-500/40 bg-amber-500/10 p-3 text-xs">
                  <p>
                    سيتم فصل{' '}
                    {count > 0 ? (
                      <b>
                        {count} {connectedDevices(count)}
                      </b>
                    ) : (
                      'كل الأجهزة المتصلة'
                    )}
                    ، وعليها مسح الرمز الجديد أو إدخاله للاتصال مجدداً.
                  </p>
                  <div className="mt-2 flex gap-2">
                    <button type="button" onClick={() => void newPin()} className="rounded bg-amber-500 px-3 py-1 text-black">
                      رمز جديد
                    </button>
                    <button type="button" onClick={() => setConfirming(false)} className="rounded bg-muted px-3 py-1">
                      إلغاء
                    </button>
                  </div>
                </div>
              )}
              <div
                dir="ltr"
                title={shown}
                data-testid="remote-address"
                className="select-all truncate rounded bg-muted/40 px-2 py-1 text-center font-mono text-xs"
              >
                {shown}
              </div>
              {!failure && <p className="text-center text-xs text-muted-foreground">يجب أن يكون هاتفك على نفس شبكة الـ WiFi</p>}
            </>
          )}
        </>
      ) : (
        <p className="text-center text-xs text-muted-foreground">قم بتفعيل الخاصية للسماح بالتحكم من الهاتف</p>
      )}
    </div>
  );
}

export interface RemoteControlDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function RemoteControlDialog({ open, onOpenChange }: RemoteControlDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
        <Dialog.Content
          onEscapeKeyDown={(e) => e.preventDefault()}
          className="fixed left-1/2 top-1/2 z-50 w-[300px] -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-card p-4 text-foreground shadow-xl"
        >
          <RemoteControlBody onClose={() => onOpenChange(false)} />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
