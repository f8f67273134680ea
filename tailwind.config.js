/** @type {import('tailwindcss').Config} */
export default {
  content: ['./web/**/*.{html,ts,tsx}'],
  theme: {
    extend: {
      fontFamily: {
        sans: ['Tajawal', 'system-ui', 'sans-serif'],
        coptic: ['Coptic', 'Noto Sans Coptic', 'serif'],
      },
    },
  },
  plugins: [],
};
