import '@fontsource/tajawal/400.css';
import '@fontsource/tajawal/700.css';
import './styles.css';

import { startPage } from './core/pageStart';

startPage(document.getElementById('root'));
