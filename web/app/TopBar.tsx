// The advanced layout's top bar: the live group, the phone remote and the
// program's version.
import { Smartphone, X, type LucideIcon } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';

import { mergeClassNames } from '../platform/classNames';
import { getVersion } from '../platform/system';
import { LiveBadge, Tooltip } from '../platform/ui';
import { RemoteControlDialog } from '../remote/RemoteControlDialog';
import { formatElapsed, liveGroupButtons, startableScenes, untargetedScenes } from './liveGroup';
import { GoLiveAllIcon } from './liveIcons';
import { useAppStore } from './store';

export interface TopBarButtonProps {
  icon: LucideIcon | (() => ReactNode);
  label: string;
  onClick: () => void;
  active?: boolean;
  danger?: boolean;
  disabled?: boolean;
  badge?: ReactNode;
  title?: string;
  onDismiss?: () => void;
}

export function TopBarButton({ icon: Icon, label, onClick, active, danger, disabled, badge, title, onDismiss }: TopBarButtonProps) {
  const body = (
    <span className="relative inline-flex">
      <button
        type="button"
        disabled={disabled}
        onClick={onClick}
        aria-pressed={active}
        className={mergeClassNames(
          'flex h-[50px] min-w-[54px] flex-col items-center justify-center gap-1 rounded-lg px-2 text-[11px] text-muted-foreground transition-colors hover:bg-muted hover:text-foreground',
          active && (danger ? 'bg-red-500/15 text-red-400' : 'bg-primary/15 text-primary'),
          active && onDismiss && 'ring-1 ring-current',
          disabled && 'cursor-default opacity-40 hover:bg-transparent',
        )}
      >
        <span className="flex items-center gap-1">
          <Icon size={18} />
          {badge}
        </span>
        <span dir="auto" className="whitespace-nowrap">
          {label}
        </span>
      </button>
      {active && onDismiss ? (
        <button
          type="button"
          title="إيقاف"
          aria-label="إيقاف"
          onClick={(event) => {
            event.stopPropagation();
            onDismiss();
          }}
          className="absolute -left-1 -top-1 flex h-4 w-4 items-center justify-center rounded-full bg-red-600 text-white"
        >
          <X size={10} />
        </button>
      ) : null}
    </span>
  );
  return title ? (
    <Tooltip content={title} side="bottom">
      {body}
    </Tooltip>
  ) : (
    body
  );
}

/** Seconds since the live session began, recomputed every second. */
export function useElapsed(start: number | null): string | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (start === null) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [start]);
  return start === null ? null : formatElapsed(start, now);
}

const NOTICE_MS = 3200;

function LiveGroup() {
  const presets = useAppStore((s) => s.outputPresets);
  const activePresetId = useAppStore((s) => s.activePresetId);
  const start = useAppStore((s) => s.liveSessionStartTime);
  const [notices, setNotices] = useState<string[]>([]);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (noticeTimer.current) clearTimeout(noticeTimer.current);
  }, []);
  const someLive = presets.some((p) => p.isLive);
  const elapsed = useElapsed(someLive ? start : null);

  const startAll = () => {
    const state = useAppStore.getState();
    for (const preset of startableScenes(state.outputPresets)) state.togglePresetLive(preset.id);
    const names = untargetedScenes(state.outputPresets).map((p) => p.name);
    if (names.length > 0) {
      setNotices(names);
      if (noticeTimer.current) clearTimeout(noticeTimer.current);
      noticeTimer.current = setTimeout(() => setNotices([]), NOTICE_MS);
    }
  };
  const stopAll = () => {
    const state = useAppStore.getState();
    for (const preset of state.outputPresets.filter((p) => p.isLive)) state.togglePresetLive(preset.id);
  };

  return (
    <div dir="ltr" className="flex items-center gap-2" data-live-group="">
      {liveGroupButtons(presets, activePresetId).map((button) => (
        <Tooltip key={button.action} content={button.tooltip} side="bottom">
          <button
            type="button"
            disabled={button.disabled}
            onClick={button.action === 'start-all' ? startAll : stopAll}
            data-live-action={button.action}
            className={mergeClassNames(
              'flex h-10 items-center gap-2 rounded-lg px-3 text-[13px] font-semibold',
              button.action === 'start-all' ? 'bg-primary text-primary-foreground' : 'bg-muted text-foreground',
              button.danger && 'bg-live text-white',
              button.disabled && 'opacity-40',
            )}
          >
            <GoLiveAllIcon stop={button.action === 'stop-all'} />
            <span dir="rtl">
              {button.label} <span dir="ltr">({button.count})</span>
            </span>
          </button>
        </Tooltip>
      ))}
      {someLive && elapsed !== null ? <LiveBadge size="md">{elapsed}</LiveBadge> : null}
      {notices.map((name, i) => (
        <div
          key={`${name}-${i}`}
          dir="rtl"
          data-untargeted-notice=""
          className="fixed left-3 z-[300] rounded-lg border border-amber-700 bg-amber-950 px-3 py-2 text-[12px] text-amber-100 shadow-lg"
          style={{ bottom: 12 + i * 52 }}
        >
          {`${name} — اختر شاشة العرض أولاً`}
        </div>
      ))}
    </div>
  );
}

// The stage tools (drawing, instructions, timer) join this group with their
// editor; until then it holds the phone remote only.
function ToolsGroup() {
  const remoteEnabled = useAppStore((s) => s.remoteEnabled);
  const phones = useAppStore((s) => s.remoteConnectedCount);
  const [remoteOpen, setRemoteOpen] = useState(false);
  return (
    <div dir="rtl" className="flex items-center gap-1" data-tools-group="">
      <TopBarButton
        icon={Smartphone}
        label="التحكم"
        title="التحكم عن بُعد"
        onClick={() => setRemoteOpen(true)}
        badge={
          remoteEnabled && phones > 0 ? (
            <span dir="ltr" data-phone-count="" className="rounded-full bg-emerald-500 px-1 text-[9px] font-bold leading-tight text-white">
              {phones}
            </span>
          ) : null
        }
      />
      <RemoteControlDialog open={remoteOpen} onOpenChange={setRemoteOpen} />
    </div>
  );
}

function AccountGroup() {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    getVersion().then(
      (v) => live && typeof v === 'string' && setVersion(v),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <div className="flex items-center gap-2 text-[11px] text-muted-foreground">
      {version ? <span dir="ltr" data-app-version="">v{version}</span> : null}
    </div>
  );
}

export function TopBar() {
  return (
    <header className="grid h-[62px] shrink-0 grid-cols-[1fr_auto_1fr] items-center px-3" style={{ background: 'var(--sidebar-bg)' }}>
      <div className="flex justify-start">
        <LiveGroup />
      </div>
      <ToolsGroup />
      <div className="flex justify-end">
        <AccountGroup />
      </div>
    </header>
  );
}
