Отпуск: "Записать" отдаёт поля в doc_frm и закрывает окно, "Отказ" и Esc закрывают без ответа.

@КНОПКА-ЦВЕТНАЯ1 Записать
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#STRFILE('coun_frm', '')
#V1:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.'))
#V2:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ДАТА2.ЗНАЧЕНИЕ.'))
#V3:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.'))
#V4:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СПИСОК1.ЗНАЧЕНИЕ.'))
#V5:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.'))
#V6:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.'))
#V7:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.'))
#V8:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА5.ЗНАЧЕНИЕ.'))
#IF .NOT. EMPTY(V5)
#V5:=DTOC(CTOD(V5)+0)
#ENDI
#IF .NOT. EMPTY(V6)
#V6:=DTOC(CTOD(V6)+0)
#ENDI
#IF .NOT. EMPTY(V8)
#V8:=DTOC(CTOD(V8)+0)
#ENDI
#IF CTOD(V2) < CTOD(V1)
#MESSAGE('Дата окончания раньше даты начала', '', '')
#ELSE
#IF CTON(V3) <= 0
#V3:=NTOC(CTOD(V2) - CTOD(V1) + 1)
#ENDI
#T:=''
#T:=T+H+'DATA1.ЗНАЧЕНИЕ.|'+V1+'|'+L
#T:=T+H+'DATA2.ЗНАЧЕНИЕ.|'+V2+'|'+L
#T:=T+H+'KOL_D.ЗНАЧЕНИЕ.|'+NTOC(CTON(V3)*1)+'|'+L
#T:=T+H+'OTPER.ЗНАЧЕНИЕ.|'+V4+'|'+L
#IF .NOT. EMPTY(V5)
#T:=T+H+'S_DATA1.ЗНАЧЕНИЕ.|'+V5+'|'+L
#ENDI
#IF .NOT. EMPTY(V6)
#T:=T+H+'S_DATA2.ЗНАЧЕНИЕ.|'+V6+'|'+L
#ENDI
#T:=T+H+'OTP.ЗНАЧЕНИЕ.|'+V7+'|'+L
#IF .NOT. EMPTY(V8)
#T:=T+H+'DATA3.ЗНАЧЕНИЕ.|'+V8+'|'+L
#ENDI
#Z:=SUBS(V4, 1, 4)
#C:='ОТ'
#DO CASE
#CASE Z='учеб'
#C:='УЧ'
#CASE Z='без '
#C:='БС'
#CASE Z='отоз'
#C:=''
#ENDC
#T:=T+H+'OTP_P.ЗНАЧЕНИЕ.|'+C+'|'+L
#STRFILE('doc_frm', T)
#STRFILE('coun_frm', H+'ВЫХОД ИЗ КАРТОЧКИ.')
#ENDI
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ1 конец

@КНОПКА-ЦВЕТНАЯ2 Отказ: закрыть без записи
#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ2 конец
