import './rendering/fonts';
import './styles.css';

import { startPage } from './core/pageStart';

startPage(document.getElementById('root'));
