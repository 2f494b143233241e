Должность штатного расписания: "Записать" отдаёт поля в doc_frm и закрывает окно, "Отказ" и Esc закрывают без ответа.

@КНОПКА-ЦВЕТНАЯ1 Записать
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#STRFILE('coun_frm', '')
#V1:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.'))
#V2:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.'))
#V3:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ЧИСЛО1.ЗНАЧЕНИЕ.'))
#V4:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.'))
#V5:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.'))
#V6:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА5.ЗНАЧЕНИЕ.'))
#V7:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ЧИСЛО2.ЗНАЧЕНИЕ.'))
#V8:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ЧИСЛО3.ЗНАЧЕНИЕ.'))
#V9:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СПИСОК1.ЗНАЧЕНИЕ.'))
#T:=''
#T:=T+H+'DOL.ЗНАЧЕНИЕ.|'+V2+'|'+L
#T:=T+H+'DOL1.ЗНАЧЕНИЕ.|'+NTOC(CTON(V3)*1)+'|'+L
#T:=T+H+'RAZR.ЗНАЧЕНИЕ.|'+NTOC(CTON(V4)*1)+'|'+L
#T:=T+H+'KLAS.ЗНАЧЕНИЕ.|'+NTOC(CTON(V5)*1)+'|'+L
#T:=T+H+'KAT.ЗНАЧЕНИЕ.|'+V6+'|'+L
#T:=T+H+'STAT.ЗНАЧЕНИЕ.|'+NTOC(CTON(V7)*1)+'|'+L
#T:=T+H+'S_STAT.ЗНАЧЕНИЕ.|'+NTOC(CTON(V8)*1)+'|'+L
#T:=T+H+'COLOR.ЗНАЧЕНИЕ.|'+V9+'|'+L
#STRFILE('doc_frm', T)
#STRFILE('coun_frm', H+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ1 конец

@КНОПКА-ЦВЕТНАЯ2 Отказ: закрыть без записи
#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ2 конец
