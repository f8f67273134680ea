// The bar along the bottom of the operator window: the live state, the selected
// song and its position, and the prompt for a newly connected display. The
// layout switch comes with the simple workspace.
import { MonitorCheck } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { LiveBadge } from '../platform/ui';
import { queueAfterPoll } from './displayQueue';
import { useAppStore } from './store';
import { useElapsed } from './TopBar';

const ONBOARDING_KEY = 'onboarding-done';

function onboardingDone(): boolean {
  try {
    return window.localStorage.getItem(ONBOARDING_KEY) !== null;
  } catch {
    return false;
  }
}

function LiveState() {
  const start = useAppStore((s) => s.liveSessionStartTime);
  const isLive = useAppStore((s) => s.isLive);
  const presets = useAppStore((s) => s.outputPresets);
  const elapsed = useElapsed(start);
  if (start === null || elapsed === null) return <span className="text-muted-foreground">لا يوجد بث</span>;
  if (isLive) {
    const names = presets.filter((p) => p.isLive).map((p) => p.name).join(', ');
    return (
      <span className="flex items-center gap-1.5" data-status-live="">
        <LiveBadge size="sm">
          {elapsed} <span dir="rtl">مباشر</span>
        </LiveBadge>
        <span dir="rtl">· {names}</span>
      </span>
    );
  }
  return (
    <span className="flex items-center gap-1.5 text-muted-foreground">
      <span className="opacity-50">▶</span>
      <span>{elapsed}</span>
      <span>متوقف</span>
    </span>
  );
}

function SelectedSong() {
  const song = useAppStore((s) => s.getSelectedSong());
  const index = useAppStore((s) => s.selectedSlideIndex);
  if (!song) return null;
  return (
    <span className="flex items-center gap-1.5 text-muted-foreground" data-status-song="">
      <span>·</span>
      <span dir="rtl" className="max-w-[140px] truncate">
        {song.title}
      </span>
      <span>·</span>
      <span>
        {index + 1}/{song.slides.length}
      </span>
    </span>
  );
}

const FIRST_POLL_MS = 1200;
const POLL_MS = 3000;
const PROMPT_SPACING_MS = 300;

function useDisplayPrompt() {
  const [queue, setQueue] = useState<string[]>([]);
  const [prompt, setPrompt] = useState<string | null>(null);
  const [resting, setResting] = useState(false);
  const previous = useRef<string[] | null>(null);

  useEffect(() => {
    let stopped = false;
    const poll = async () => {
      try {
        await useAppStore.getState().refreshConnectedMonitors();
      } catch {
        return;
      }
      if (stopped) return;
      const current = useAppStore.getState().connectedMonitors.map((m) => m.id);
      const before = previous.current;
      previous.current = current;
      setQueue((q) => queueAfterPoll(q, before, current, onboardingDone()));
    };
    let interval: ReturnType<typeof setInterval> | null = null;
    const first = setTimeout(() => {
      void poll();
      interval = setInterval(() => void poll(), POLL_MS);
    }, FIRST_POLL_MS);
    return () => {
      stopped = true;
      clearTimeout(first);
      if (interval) clearInterval(interval);
    };
  }, []);

  useEffect(() => {
    if (prompt !== null || resting || queue.length === 0) return;
    setPrompt(queue[0]);
    setQueue((q) => q.slice(1));
  }, [prompt, resting, queue]);

  useEffect(() => {
    if (!resting) return undefined;
    const timer = setTimeout(() => setResting(false), PROMPT_SPACING_MS);
    return () => clearTimeout(timer);
  }, [resting]);

  const close = () => {
    setPrompt(null);
    setResting(true);
  };
  return { prompt, close };
}

function DisplayPrompt() {
  const { prompt, close } = useDisplayPrompt();
  const monitor = useAppStore((s) => s.connectedMonitors.find((m) => m.id === prompt));
  if (prompt === null) return null;
  const label = monitor?.label ?? prompt;
  const accept = () => {
    const state = useAppStore.getState();
    const target = state.outputPresets.find((p) => !p.isLive) ?? state.outputPresets[0];
    if (target) {
      const patch: { screenTarget: string; canvasWidth?: number; canvasHeight?: number } = { screenTarget: prompt };
      if (monitor) {
        patch.canvasWidth = monitor.width;
        patch.canvasHeight = monitor.height;
      }
      state.updateOutputPreset(target.id, patch);
      if (!target.isLive) state.togglePresetLive(target.id);
    }
    close();
  };
  return (
    <div
      dir="rtl"
      data-display-prompt=""
      className="fixed bottom-10 left-3 z-[300] flex min-w-[260px] max-w-[320px] flex-col gap-2 rounded-lg border border-border bg-card p-3 text-[12px] text-card-foreground shadow-xl"
    >
      <div className="flex items-center gap-2">
        <MonitorCheck size={16} className="shrink-0 text-primary" />
        <span>{`${label} متصلة — هل تريد العرض عليها؟`}</span>
      </div>
      <div className="flex gap-2">
        <button type="button" onClick={accept} className="rounded-md bg-primary px-3 py-1 text-primary-foreground">
          نعم
        </button>
        <button type="button" onClick={close} className="rounded-md bg-muted px-3 py-1">
          لا
        </button>
      </div>
    </div>
  );
}

export function StatusBar() {
  return (
    <footer
      dir="ltr"
      className="flex h-[30px] shrink-0 items-center gap-3 px-3 text-[10px]"
      style={{ background: 'var(--sidebar-bg)' }}
    >
      <LiveState />
      <SelectedSong />
      <span className="flex-1" />
      <DisplayPrompt />
    </footer>
  );
}
