// The two live icons: one screen, and one screen flanked by strokes for "all".

export function GoLiveIcon({ stop = false, size = 18 }: { stop?: boolean; size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
      <rect x="3" y="4" width="18" height="13" rx="2" />
      <path d="M9 21h6M12 17v4" />
      {stop ? <rect x="9.5" y="8" width="5" height="5" rx="1" fill="currentColor" stroke="none" /> : <path d="M10 7.8v6.4l5-3.2z" fill="currentColor" stroke="none" />}
    </svg>
  );
}

export function GoLiveAllIcon({ stop = false, size = 18 }: { stop?: boolean; size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
      <rect x="5" y="4" width="14" height="12" rx="2" />
      <path d="M9.5 20h5M12 16v4M1.5 7v6M3.5 8v4M22.5 7v6M20.5 8v4" />
      {stop ? <rect x="9.8" y="7.8" width="4.4" height="4.4" rx="1" fill="currentColor" stroke="none" /> : <path d="M10.5 7.3v5.4l4.2-2.7z" fill="currentColor" stroke="none" />}
    </svg>
  );
}
