/** @type {import('tailwindcss').Config} */
const themed = (name) => `hsl(var(--${name}) / <alpha-value>)`;

export default {
  content: ['./web/**/*.{html,ts,tsx}'],
  theme: {
    extend: {
      fontFamily: {
        sans: ['Tajawal', 'system-ui', 'sans-serif'],
        coptic: ['Coptic', 'Noto Sans Coptic', 'serif'],
      },
      colors: {
        background: themed('background'),
        foreground: themed('foreground'),
        card: { DEFAULT: themed('card'), foreground: themed('card-foreground') },
        muted: { DEFAULT: themed('muted'), foreground: themed('muted-foreground') },
        border: themed('border'),
        input: themed('input'),
        primary: { DEFAULT: themed('primary'), foreground: themed('primary-foreground') },
        secondary: { DEFAULT: themed('secondary'), foreground: themed('secondary-foreground') },
        accent: { DEFAULT: themed('accent'), foreground: themed('accent-foreground') },
        ring: themed('ring'),
        live: { DEFAULT: themed('live'), foreground: themed('live-foreground') },
      },
      borderRadius: {
        lg: 'var(--radius)',
        md: 'calc(var(--radius) - 2px)',
        sm: 'calc(var(--radius) - 4px)',
      },
    },
  },
  // Without these, a colour class writes its colour whole instead of setting a
  // --tw-*-opacity variable, except a colour with its own alpha (bg-orange-500/20),
  // which never set one. Elements that switch between the two kinds on every
  // slide change (the chorus badge) added and dropped a custom property each
  // time, and WebKit kept a few KiB per change, given back only when memory runs
  // short. The *-opacity-N classes they serve are not used.
  corePlugins: {
    backgroundOpacity: false,
    textOpacity: false,
    borderOpacity: false,
    ringOpacity: false,
    divideOpacity: false,
    placeholderOpacity: false,
  },
  plugins: [],
};
