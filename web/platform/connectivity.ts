// The program's idea of being online: the web view's own network state and an
// offline mark that fetchWithTimeout sets on network errors and clears on any
// response. Views follow it through useOnline; actions that need the internet
// ask requireOnline first.
import { useEffect, useState } from 'react';

import { showSnack } from './notices';

type OnlineListener = (online: boolean) => void;

let offlineMark = false;
const listeners = new Set<OnlineListener>();
let windowEventsInstalled = false;

export function isOnline(): boolean {
  const reported = typeof navigator === 'undefined' || navigator.onLine !== false;
  return reported && !offlineMark;
}

function notify(): void {
  const online = isOnline();
  for (const listener of Array.from(listeners)) listener(online);
}

function installWindowEvents(): void {
  if (windowEventsInstalled || typeof window === 'undefined') return;
  windowEventsInstalled = true;
  window.addEventListener('online', () => {
    offlineMark = false;
    notify();
  });
  window.addEventListener('offline', () => notify());
}

/** Listens for changes of the online state; answers the function that stops it. */
export function onOnlineChange(listener: OnlineListener): () => void {
  installWindowEvents();
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function markOffline(): void {
  if (offlineMark) return;
  offlineMark = true;
  notify();
}

export function markOnline(): void {
  if (!offlineMark) return;
  offlineMark = false;
  notify();
}

export function useOnline(): boolean {
  const [online, setOnline] = useState(isOnline);
  useEffect(() => onOnlineChange(setOnline), []);
  return online;
}

/** True when online; otherwise tells the operator that the action needs the internet. */
export function requireOnline(actionLabel: string): boolean {
  if (isOnline()) return true;
  showSnack(`${actionLabel} يحتاج اتصالاً بالإنترنت`, 'offline');
  return false;
}

installWindowEvents();

export function resetConnectivityForTests(): void {
  offlineMark = false;
  listeners.clear();
}
