// Problem reports: the report text and the ways it leaves the program.
import { invoke } from '../platform/bridge';
import { recentErrors, whereFromStack } from './errorRecorder';

const PLATFORM_LABELS: Record<string, string> = {
  'macos aarch64': 'macOS — Apple Silicon',
  'macos x86_64': 'macOS — Intel',
  'windows x86_64': 'Windows 64-bit',
  'windows x86': 'Windows 32-bit',
};

const REPORT_LIMIT = 1800;

async function appVersionText(): Promise<string> {
  try {
    return String(await invoke<string>('plugin:app|version'));
  } catch {
    return '—';
  }
}

function platformFromUserAgent(): string {
  const agent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  if (/windows/i.test(agent)) return /wow64|win64|x64/i.test(agent) ? 'Windows 64-bit' : 'Windows 32-bit';
  if (/mac/i.test(agent)) return 'macOS';
  const platform = typeof navigator === 'undefined' ? '' : navigator.platform;
  return platform || 'غير معروف';
}

async function platformLabel(): Promise<string> {
  try {
    const answer = String(await invoke<string>('platform_info'));
    return PLATFORM_LABELS[answer] ?? answer;
  } catch {
    return platformFromUserAgent();
  }
}

export interface ProblemReportInput {
  description: string;
  crash?: Error;
  account?: string;
  section?: string;
}

export async function buildProblemReport({ description, crash, account, section }: ProblemReportInput): Promise<string> {
  const [version, platform] = await Promise.all([appVersionText(), platformLabel()]);
  const now = new Date().toLocaleString('ar-EG', { dateStyle: 'medium', timeStyle: 'short' });
  const lines = [
    crash ? '🛑 تقرير توقف — Tavelmo' : '🐞 تقرير مشكلة — Tavelmo',
    '',
    `📝 المشكلة: ${description.trim() || '(لم يكتب المستخدم وصفاً)'}`,
    '',
    `💻 التطبيق: نسخة سطح المكتب v${version}`,
    `🖥️ النظام: ${platform}`,
    `🕒 الوقت: ${now}`,
  ];
  if (section) lines.push(`📍 الشاشة: ${section}`);
  if (account) lines.push(`👤 الحساب: ${account}`);
  if (crash) {
    lines.push('', `⚠️ الخطأ: ${crash.message}`);
    const where = whereFromStack(crash.stack);
    if (where) lines.push(`   ${where}`);
  }
  const earlier = recentErrors()
    .filter((entry) => !crash || entry.message !== crash.message)
    .slice(0, 5);
  if (earlier.length > 0) {
    lines.push('', 'أخطاء سابقة:');
    for (const entry of earlier) {
      const time = new Date(entry.at).toLocaleTimeString('ar-EG', { hour: '2-digit', minute: '2-digit' });
      lines.push(`• ${time} — ${entry.message}`);
    }
  }
  const text = lines.join('\n');
  return text.length > REPORT_LIMIT ? `${text.slice(0, REPORT_LIMIT - 1)}…` : text;
}

/**
 * Handing a report to the maker's WhatsApp support chat needs the support
 * number (a build setting) and the shell's URL opener; neither exists yet, so
 * nothing is sent.
 */
export async function sendReportViaWhatsApp(report: string): Promise<void> {
  void report;
  console.warn('[support] sending reports is not available yet');
}

/** True when the clipboard took the text. */
export async function copyText(text: string): Promise<boolean> {
  try {
    if (typeof navigator === 'undefined' || !navigator.clipboard) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
