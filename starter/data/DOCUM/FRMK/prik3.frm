@КНОПКА-ЦВЕТНАЯ1 
// Записать: значения элементов в строку документа
#s:=FILESTR('tek_sod')
#lich:=FIL_PARAM('Durp_Rez','ЛИЧНЫЙ НОМЕР ДОКУМЕНТА')
#T1.NAME(NETPATH()+FIL_PARAM('Durp_Rez','БАЗА ДОКУМЕНТА'))
#T1.OPEN()
#T1.FILTER('LICH_N='+lich)
#T1.FIRST()
#IF .NOT. T1.EOF()
#T1.REPL('N_PRIK', STR_PARAM('ВВОД-СТРОКА1.ЗНАЧЕНИЕ.', s))
#T1.REPL('DATA', STR_PARAM('ВВОД-ДАТА1.ЗНАЧЕНИЕ.', s))
#T1.REPL('SODER', STR_PARAM('РЕДАКТОР1.ЗНАЧЕНИЕ.', s))
#T1.REPL('PODP', STR_PARAM('ВВОД-СТРОКА2.ЗНАЧЕНИЕ.', s))
#ENDI
#T1.CLOSE()
#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
# @КНОПКА-ЦВЕТНАЯ1 
@КНОПКА-ЦВЕТНАЯ2 
#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
# @КНОПКА-ЦВЕТНАЯ2 
