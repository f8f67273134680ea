// The stage-tools slice: the timer, instruction and drawing overlays shown on
// the outputs. None of it is saved; every start begins with these defaults.
import { sanitizeRichHtml } from '../platform/sanitizeRichHtml';
import type { SliceCreator } from '../platform/storeHost';

export type ToolOverlay = 'timer' | 'instruction' | 'draw';
export type TimerMode = 'up' | 'down';
export type TitlePosition = 'above' | 'below';
export type DrawMode = 'pen' | 'highlight' | 'eraser';

export interface DrawStroke {
  id: string;
  points: { x: number; y: number }[];
  color: string;
  size: number;
  mode: 'pen' | 'highlight';
}

export interface StageToolsSlice {
  activeToolOverlay: ToolOverlay | null;
  timerMode: TimerMode;
  timerSeconds: number;
  timerInitial: number;
  timerRunning: boolean;
  timerFontSize: number;
  timerTitle: string;
  timerTitlePosition: TitlePosition;
  timerBgColor: string;
  instructionFontSize: number;
  /** The instruction as cleaned markup (`setInstructionHtml` cleans what it is given). */
  instructionHtml: string;
  instructionBgColor: string;
  instructionRunning: boolean;
  drawStrokes: DrawStroke[];
  drawColor: string;
  drawSize: number;
  drawMode: DrawMode;
  drawVisible: boolean;

  setActiveToolOverlay(overlay: ToolOverlay | null): void;
  setTimerFontSize(size: number): void;
  setTimerTitle(title: string): void;
  setTimerTitlePosition(position: TitlePosition): void;
  setTimerBgColor(color: string): void;
  setInstructionFontSize(size: number): void;
  setInstructionHtml(html: string): void;
  setInstructionBgColor(color: string): void;
  setInstructionRunning(running: boolean): void;
  setDrawStrokes(strokes: DrawStroke[]): void;
  setDrawColor(color: string): void;
  setDrawSize(size: number): void;
  setDrawMode(mode: DrawMode): void;
  setDrawVisible(visible: boolean): void;
  clearDrawStrokes(): void;
}

const OVERLAY_BACKGROUND = 'rgba(0,0,0,0.88)';

export const createStageToolsSlice: SliceCreator<StageToolsSlice> = (set) => ({
  activeToolOverlay: null,
  timerMode: 'up',
  timerSeconds: 0,
  timerInitial: 300,
  timerRunning: false,
  timerFontSize: 120,
  timerTitle: '',
  timerTitlePosition: 'above',
  timerBgColor: OVERLAY_BACKGROUND,
  instructionFontSize: 64,
  instructionHtml: '',
  instructionBgColor: OVERLAY_BACKGROUND,
  instructionRunning: false,
  drawStrokes: [],
  drawColor: '#ff0000',
  drawSize: 4,
  drawMode: 'pen',
  drawVisible: false,

  setActiveToolOverlay: (activeToolOverlay) => set({ activeToolOverlay }),
  setTimerFontSize: (timerFontSize) => set({ timerFontSize }),
  setTimerTitle: (timerTitle) => set({ timerTitle }),
  setTimerTitlePosition: (timerTitlePosition) => set({ timerTitlePosition }),
  setTimerBgColor: (timerBgColor) => set({ timerBgColor }),
  setInstructionFontSize: (instructionFontSize) => set({ instructionFontSize }),
  // Pasted rich text is stored only cleaned: it is shown as markup on every output.
  setInstructionHtml: (html) => set({ instructionHtml: sanitizeRichHtml(html) }),
  setInstructionBgColor: (instructionBgColor) => set({ instructionBgColor }),
  setInstructionRunning: (instructionRunning) => set({ instructionRunning }),
  setDrawStrokes: (drawStrokes) => set({ drawStrokes }),
  setDrawColor: (drawColor) => set({ drawColor }),
  setDrawSize: (drawSize) => set({ drawSize }),
  setDrawMode: (drawMode) => set({ drawMode }),
  setDrawVisible: (drawVisible) => set({ drawVisible }),
  clearDrawStrokes: () => set({ drawStrokes: [] }),
});
