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
  plugins: [],
};
