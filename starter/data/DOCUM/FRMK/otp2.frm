#// Отпуск: поля строки из doc_buf
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#S:=''
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DATA1.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DATA2.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-ДАТА2.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'KOL_D.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'OTPER.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СПИСОК1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'S_DATA1.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'S_DATA2.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'OTP.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DATA3.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА5.ЗНАЧЕНИЕ.:='+V
#STRFILE('coun_frm', S)
