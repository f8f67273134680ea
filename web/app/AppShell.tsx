// The operator window's whole screen: the advanced layout (top bar, three
// resizable columns and the sidebar) or the simple one, the status bar, and
// the window-wide hosts. The shell's own columns run left to right; the panels
// inside them are right to left.
import { AnimatePresence, motion } from 'framer-motion';
import { useEffect } from 'react';

import type { Section } from '../interface/shellSlice';
import { ContentColumn } from './ContentColumn';
import { ContextMenuHost } from './ContextMenuHost';
import { LiveControlHost } from './LiveControlHost';
import { followingColumnWidth } from './liveGroup';
import { PanelResizer } from './PanelResizer';
import { sectionPanel, Sidebar } from './Sidebar';
import { StatusBar } from './StatusBar';
import { useAppStore } from './store';
import { MacTitleBarSpacer, WindowsTitleBar } from './TitleBars';
import { ToastHost } from './ToastHost';
import { TopBar } from './TopBar';

/** Until the operator drags a divider, both side columns follow the window's width. */
function useFollowingColumnWidths(): void {
  useEffect(() => {
    const follow = () => {
      if (useAppStore.getState().panelsUserSized) return;
      const width = followingColumnWidth(window.innerWidth);
      useAppStore.setState({ outputWidth: width, slidesWidth: width });
    };
    follow();
    window.addEventListener('resize', follow);
    return () => window.removeEventListener('resize', follow);
  }, []);
}

function SectionPanel({ section }: { section: Section }) {
  const Panel = sectionPanel(section);
  return Panel ? <Panel /> : null;
}

function AdvancedLayout() {
  const outputWidth = useAppStore((s) => s.outputWidth);
  const slidesWidth = useAppStore((s) => s.slidesWidth);
  const activeSection = useAppStore((s) => s.activeSection);
  const resizeOutput = useAppStore((s) => s.resizeOutput);
  const resizeSlides = useAppStore((s) => s.resizeSlides);
  return (
    <div dir="ltr" className="flex h-full flex-col" style={{ background: 'var(--sidebar-bg)' }} data-layout="advanced">
      <WindowsTitleBar />
      <MacTitleBarSpacer />
      <TopBar />
      <ToastHost />
      <ContextMenuHost />
      <div className="flex min-h-0 flex-1 gap-1 px-2 pb-2 pt-1">
        <section data-tour="col3" data-column="scenes" className="app-panel shrink-0" style={{ width: outputWidth }} />
        <PanelResizer onResize={resizeOutput} />
        <section data-tour="col2" data-column="content" className="app-panel shrink-0" style={{ width: slidesWidth }}>
          <ContentColumn />
        </section>
        <PanelResizer onResize={resizeSlides} />
        <section data-tour="col1" data-column="section" className="app-panel min-w-0 flex-1">
          <AnimatePresence mode="wait" initial={false}>
            <motion.div
              key={activeSection}
              className="h-full"
              initial={{ opacity: 0, x: -10 }}
              animate={{ opacity: 1, x: 0 }}
              transition={{ duration: 0.18 }}
            >
              <SectionPanel section={activeSection} />
            </motion.div>
          </AnimatePresence>
        </section>
        <Sidebar />
      </div>
      <StatusBar />
    </div>
  );
}

// The simple workspace is not built yet: a stored "simple" mode shows this layout and keeps its value.
export function AppShell() {
  useFollowingColumnWidths();
  return (
    <>
      <LiveControlHost />
      <AdvancedLayout />
    </>
  );
}
